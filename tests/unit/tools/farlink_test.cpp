// tests/unit/tools/farlink_test.cpp: the far linker's reading of an ELF file refuses
// sections, names and relocations that point outside the file instead of reading there.
#define main farlink_main
#include "tools/farlink.cpp"
#undef main
#include <gtest/gtest.h>

namespace {

// Builds a tiny 32-bit ELF object in memory and feeds it to the linker's parse() and analyse().
// The linker's source is included with its main renamed, so the tests can call these functions
// directly. The enumerators are section indexes and must match the order of the header table, with
// the empty section at 0 and the count last. One test reads the intact file; the other damages one
// header field at a time before the file is put together and expects a refusal with a message.
enum { NUL, TEXT0, SHSTRTAB, SYMTAB, STRTAB, REL, SECTIONS };

// A small file: .text0 with one routine "f" that a 32-bit address in .text0 names.
struct Elf {
    std::vector<uint8_t> bytes;
    Elf32_Shdr sh[SECTIONS] = {};

    Elf()
    {
        // The sh_name values below are offsets into this string: .text0 at 1, .shstrtab at 8,
        // .symtab at 18, .strtab at 26 and .rel.text0 at 34. Changing a name shifts those after
        // it.
        const char names[] = "\0.text0\0.shstrtab\0.symtab\0.strtab\0.rel.text0";
        const char strs[] = "\0f";
        std::vector<uint8_t> text(16, 0x90);
        // A REL entry keeps its addend in the code itself, so the 90h filler must be cleared here
        // for the address to be "f" plus 0.
        memset(&text[4], 0, 4);                   // the address of "f", at offset 0
        Elf32_Sym syms[2] = {};
        syms[1].st_name = 1;
        syms[1].st_info = ELF32_ST_INFO(STB_GLOBAL, STT_FUNC);
        syms[1].st_shndx = TEXT0;
        Elf32_Rel rel = {4, ELF32_R_INFO(1, R_386_32)};
        // Keeps room for the file header, so the section offsets recorded by add() are already
        // final.
        bytes.resize(sizeof(Elf32_Ehdr));
        auto add = [&](int i, uint32_t type, const void* p, size_t n) {
            sh[i].sh_type = type;
            sh[i].sh_offset = (uint32_t)bytes.size();
            sh[i].sh_size = (uint32_t)n;
            bytes.insert(bytes.end(), (const uint8_t*)p, (const uint8_t*)p + n);
        };
        add(TEXT0, SHT_PROGBITS, text.data(), text.size());
        sh[TEXT0].sh_flags = SHF_ALLOC | SHF_EXECINSTR;
        sh[TEXT0].sh_name = 1;
        add(SHSTRTAB, SHT_STRTAB, names, sizeof names);
        sh[SHSTRTAB].sh_name = 8;
        add(SYMTAB, SHT_SYMTAB, syms, sizeof syms);
        sh[SYMTAB].sh_name = 18;
        sh[SYMTAB].sh_link = STRTAB;
        add(STRTAB, SHT_STRTAB, strs, sizeof strs);
        sh[STRTAB].sh_name = 26;
        add(REL, SHT_REL, &rel, sizeof rel);
        sh[REL].sh_name = 34;
        // For relocations, sh_info names the section they change and sh_link the symbol table they
        // use.
        sh[REL].sh_info = TEXT0;
        sh[REL].sh_link = SYMTAB;
    }

    // Writes the header over the reserved space and appends the section table as it stands now, so
    // damage to sh must be done before this call.
    std::vector<uint8_t> file() const
    {
        std::vector<uint8_t> f = bytes;
        Elf32_Ehdr eh = {};
        memcpy(eh.e_ident, ELFMAG, SELFMAG);
        eh.e_ident[EI_CLASS] = ELFCLASS32;
        eh.e_machine = EM_386;
        eh.e_shentsize = sizeof(Elf32_Shdr);
        eh.e_shnum = SECTIONS;
        eh.e_shstrndx = SHSTRTAB;
        eh.e_shoff = (uint32_t)f.size();
        memcpy(f.data(), &eh, sizeof eh);
        f.insert(f.end(), (const uint8_t*)sh, (const uint8_t*)sh + sizeof sh);
        return f;
    }
};

bool read_elf(const Elf& e, Program& p)
{
    p.file = e.file();
    // A refusal by either step counts; analyse() does not run once parse() has failed.
    return parse(p, "T.ELF") && analyse(p);
}

TEST(FarLink, ReadsAWellFormedFile)
{
    Program p;
    ASSERT_TRUE(read_elf(Elf(), p)) << p.error;
    EXPECT_EQ(p.section_names[TEXT0], ".text0");
    EXPECT_EQ(p.routines.size(), 1u);
    EXPECT_EQ(p.table.size(), 1u);                // the address of "f" at .text0+4
}

TEST(FarLink, RefusesWhatPointsOutsideTheFile)
{
    // The offset 0x7FFFFFF0 lies just under 2 GB, the size 0x100000 is 1 MB, and index 99 is far
    // above the six sections.
    struct Case { const char* what; void (*spoil)(Elf&); } cases[] = {
        {"section names far beyond the end", [](Elf& e) { e.sh[SHSTRTAB].sh_offset = 0x7FFFFFF0; }},
        {"section names running past the end", [](Elf& e) { e.sh[SHSTRTAB].sh_size = 0x100000; }},
        {"symbol names in a section that does not exist", [](Elf& e) { e.sh[SYMTAB].sh_link = 99; }},
        {"symbol names beyond the end", [](Elf& e) { e.sh[STRTAB].sh_offset = 0x7FFFFFF0; }},
        {"relocations of a section that does not exist", [](Elf& e) { e.sh[REL].sh_info = 99; }},
        {"relocations with a symbol table that does not exist", [](Elf& e) { e.sh[REL].sh_link = 99; }},
        {"code beyond the end", [](Elf& e) { e.sh[TEXT0].sh_offset = 0x7FFFFFF0; }},
    };
    for (const Case& c : cases) {
        // A fresh file for each case, so that one damaged field alone must cause the refusal.
        Elf e;
        c.spoil(e);
        Program p;
        EXPECT_FALSE(read_elf(e, p)) << c.what;
        EXPECT_FALSE(p.error.empty()) << c.what;
    }
}

} // namespace
