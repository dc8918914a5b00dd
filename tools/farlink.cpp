// tools/farlink.cpp: the far linker of dos-build programs whose code spans several segments.
//
// The program is linked by GNU ld with pc/dos/medium.ld (one output section .textN per code
// segment, each at offset 0 of its own segment) and --emit-relocs, so that every reference
// that the link resolved can still be found. The compiler's code knows only near calls and
// near routine pointers; this tool makes them work across segments:
//
//   - a direct call or jump into another segment is pointed at a thunk in the caller's own
//     segment, which calls the routine far through that segment's copy of __xcall (see
//     pc/dos/farcall.S);
//   - a routine's address (a routine pointer in data or code, a vtable slot, a constructor
//     in the start-up list) becomes the offset of the routine's entry in the routine table,
//     which every segment holds at the same offset: a near call through the pointer lands on
//     that segment's entry, which jumps to the routine when it lives there and calls it far
//     through __xcall otherwise.
//
// Thunks and table entries are 9 bytes: "movl $SEG:OFF, %ecx; jmp __xcall_N", or "jmp OFF"
// and padding. Each SEG word is listed for the MZ header's relocation table.
//
//   farlink plan ELF DEFSYMS      after a first link without room for them: writes the ld
//                                 options that reserve the room (the sizes do not depend on
//                                 where the code lands, so the second link needs the same)
//   farlink patch ELF IMAGE RELOCS
//                                 after the second link and objcopy: writes the table and the
//                                 thunks into IMAGE, points the references at them, and writes
//                                 the image offsets of the segment words to RELOCS (32-bit
//                                 little-endian each)
#include <elf.h>
#include "file_bytes.h"
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint32_t ENTRY_SIZE = 9;
constexpr uint32_t XRET_OFFSET = 0x20;

struct Target {
    int segment;
    uint32_t offset;
    bool operator<(const Target& o) const { return segment != o.segment ? segment < o.segment : offset < o.offset; }
};

// A reference to be pointed at a table entry (table) or at a thunk of its own segment.
struct Site {
    int section;                         // the ELF section that holds the reference
    uint32_t offset;
    int width;                           // 4 or 2 bytes
    bool relative;
    bool table;
    Target target;
};

struct Program {
    std::vector<uint8_t> file;
    std::vector<Elf32_Shdr> sections;
    std::vector<std::string> section_names;
    std::map<int, int> segment_of_section;   // ELF section index -> code segment number
    std::map<int, int> section_of_segment;
    std::map<std::string, Elf32_Sym> symbols;
    std::set<Target> routines;               // every routine's start
    std::vector<Site> sites;
    std::set<Target> table;                  // routines whose address is taken
    std::map<int, std::set<Target>> thunks;  // per calling segment, routines called directly
    std::string error;
};

bool fail(Program& p, const std::string& text)
{
    if (p.error.empty()) p.error = text;
    return false;
}

bool write_file(const char* name, const std::vector<uint8_t>& data)
{
    FILE* f = fopen(name, "wb");
    if (!f) return false;
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    return fclose(f) == 0 && ok;
}

template <typename T>
bool get(const Program& p, size_t at, T& out)
{
    if (at > p.file.size() || p.file.size() - at < sizeof(T)) return false;
    memcpy(&out, &p.file[at], sizeof(T));
    return true;
}

uint32_t read_le(const uint8_t* at, int width)
{
    return width == 4 ? (uint32_t)(at[0] | at[1] << 8 | at[2] << 16 | (uint32_t)at[3] << 24)
                      : (uint32_t)(at[0] | at[1] << 8);
}

void write_le(uint8_t* at, uint32_t v, int width)
{
    for (int i = 0; i < width; i++) at[i] = (uint8_t)(v >> (8 * i));
}

std::string hex(uint32_t v)
{
    char b[16];
    snprintf(b, sizeof b, "%04Xh", v);
    return b;
}

std::string where(const Program& p, int section, uint32_t offset)
{
    return p.section_names[section] + "+" + hex(offset);
}

// A section's contents lie within the file (one without contents has nothing to read).
bool in_file(const Program& p, const Elf32_Shdr& sh)
{
    return sh.sh_type == SHT_NOBITS || (sh.sh_offset <= p.file.size() && p.file.size() - sh.sh_offset >= sh.sh_size);
}

// Reads the sections, their names and the symbols of the ELF file in p.file (`name` for
// the messages).
bool parse(Program& p, const char* name)
{
    Elf32_Ehdr eh;
    if (!get(p, 0, eh) || memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS32 ||
        eh.e_machine != EM_386 || eh.e_shentsize != sizeof(Elf32_Shdr))
        return fail(p, std::string(name) + " is not a 32-bit x86 ELF file");
    for (int i = 0; i < eh.e_shnum; i++) {
        Elf32_Shdr sh;
        if (!get(p, eh.e_shoff + (size_t)i * sizeof sh, sh)) return fail(p, "section table cut short");
        p.sections.push_back(sh);
    }
    if (eh.e_shstrndx >= p.sections.size()) return fail(p, "no section names");
    const Elf32_Shdr& names = p.sections[eh.e_shstrndx];
    if (names.sh_type == SHT_NOBITS || !in_file(p, names)) return fail(p, "section names outside the file");
    for (const Elf32_Shdr& sh : p.sections) {
        if (sh.sh_name >= names.sh_size) return fail(p, "bad section name");
        const char* s = (const char*)&p.file[names.sh_offset + sh.sh_name];
        p.section_names.push_back(std::string(s, strnlen(s, names.sh_size - sh.sh_name)));
    }
    for (size_t i = 0; i < p.sections.size(); i++) {
        const std::string& n = p.section_names[i];
        if (n.size() > 5 && n.compare(0, 5, ".text") == 0 && n.find_first_not_of("0123456789", 5) == std::string::npos) {
            int seg = atoi(n.c_str() + 5);
            p.segment_of_section[(int)i] = seg;
            p.section_of_segment[seg] = (int)i;
        }
    }
    if (p.section_of_segment.empty() || !p.section_of_segment.count(0))
        return fail(p, std::string(name) + " has no code segment .text0: not linked with the medium-model script");
    for (const Elf32_Shdr& sh : p.sections) {
        if (sh.sh_type != SHT_SYMTAB) continue;
        if (sh.sh_link >= p.sections.size() || p.sections[sh.sh_link].sh_type == SHT_NOBITS ||
            !in_file(p, p.sections[sh.sh_link]))
            return fail(p, "symbol names outside the file");
        const Elf32_Shdr& strtab = p.sections[sh.sh_link];
        for (uint32_t at = 0; at + sizeof(Elf32_Sym) <= sh.sh_size; at += sizeof(Elf32_Sym)) {
            Elf32_Sym s;
            if (!get(p, sh.sh_offset + at, s)) return fail(p, "symbol table cut short");
            if (s.st_name >= strtab.sh_size) continue;
            const char* nm = (const char*)&p.file[strtab.sh_offset + s.st_name];
            p.symbols[std::string(nm, strnlen(nm, strtab.sh_size - s.st_name))] = s;
            if (ELF32_ST_TYPE(s.st_info) == STT_FUNC && p.segment_of_section.count(s.st_shndx))
                p.routines.insert({p.segment_of_section[s.st_shndx], s.st_value});
        }
    }
    return true;
}

bool load(Program& p, const char* name)
{
    if (!read_file(name, p.file)) return fail(p, std::string("cannot read ") + name);
    return parse(p, name);
}

bool symbol(Program& p, const std::string& name, uint32_t& value)
{
    auto it = p.symbols.find(name);
    if (it == p.symbols.end()) return fail(p, "the link defines no symbol " + name);
    value = it->second.st_value;
    return true;
}

// Collects every reference into a code segment that has to change.
bool analyse(Program& p)
{
    for (size_t ri = 0; ri < p.sections.size(); ri++) {
        const Elf32_Shdr& rs = p.sections[ri];
        if (rs.sh_type == SHT_RELA) return fail(p, "RELA relocations are not expected on i386");
        if (rs.sh_type != SHT_REL) continue;
        if (rs.sh_info >= p.sections.size() || rs.sh_link >= p.sections.size())
            return fail(p, "relocations of a section that does not exist");
        int site_section = (int)rs.sh_info;
        const Elf32_Shdr& ts = p.sections[site_section];
        if (!(ts.sh_flags & SHF_ALLOC) || ts.sh_type != SHT_PROGBITS) continue;
        if (!in_file(p, ts)) return fail(p, p.section_names[site_section] + " lies outside the file");
        bool site_in_code = p.segment_of_section.count(site_section) != 0;
        const Elf32_Shdr& symtab = p.sections[rs.sh_link];
        for (uint32_t at = 0; at + sizeof(Elf32_Rel) <= rs.sh_size; at += sizeof(Elf32_Rel)) {
            Elf32_Rel r;
            Elf32_Sym s;
            if (!get(p, rs.sh_offset + at, r) || !get(p, symtab.sh_offset + ELF32_R_SYM(r.r_info) * sizeof s, s))
                return fail(p, "relocation table cut short");
            auto seg = p.segment_of_section.find(s.st_shndx);
            if (seg == p.segment_of_section.end()) continue;          // data, or an absolute value
            int type = ELF32_R_TYPE(r.r_info);
            uint32_t off = r.r_offset - ts.sh_addr;
            int width = (type == R_386_16 || type == R_386_PC16) ? 2 : 4;
            if (off > ts.sh_size || ts.sh_size - off < (uint32_t)width)
                return fail(p, "relocation outside its section at " + where(p, site_section, off));
            uint32_t v = read_le(&p.file[ts.sh_offset + off], width);
            int site_segment = site_in_code ? p.segment_of_section[site_section] : -1;
            switch (type) {
            case R_386_32: {
                Target t{seg->second, v};
                if (p.routines.count(t)) {
                    p.table.insert(t);
                    p.sites.push_back({site_section, off, 4, false, true, t});
                } else if (site_in_code && site_segment != seg->second) {
                    return fail(p, "an address inside " + p.section_names[s.st_shndx] + " is used from " +
                                       where(p, site_section, off));
                }
                break;
            }
            case R_386_16:
                if (site_in_code && site_segment != seg->second)
                    return fail(p, "a 16-bit address in " + p.section_names[s.st_shndx] + " is used from " +
                                       where(p, site_section, off));
                break;
            case R_386_PC32:
            case R_386_PC16: {
                if (!site_in_code) return fail(p, "a relative reference outside the code at " + where(p, site_section, off));
                if (site_segment == seg->second) break;
                uint32_t dest = v + off + (uint32_t)width;
                if (width == 2) dest &= 0xFFFF;
                Target t{seg->second, dest};
                if (!p.routines.count(t))
                    return fail(p, "a jump from " + where(p, site_section, off) + " lands inside " +
                                       p.section_names[s.st_shndx] + " at " + hex(dest) + ", not on a routine");
                p.thunks[site_segment].insert(t);
                p.sites.push_back({site_section, off, width, true, false, t});
                break;
            }
            default:
                return fail(p, "relocation type " + std::to_string(type) + " into the code at " +
                                   where(p, site_section, off));
            }
        }
    }
    // A routine that has a table entry is called through it from every segment.
    for (auto& [seg, set] : p.thunks)
        for (auto it = set.begin(); it != set.end();)
            it = p.table.count(*it) ? set.erase(it) : std::next(it);
    return true;
}

// The ld options that reserve the room of the table and of each segment's thunks.
std::string plan_text(Program& p)
{
    std::string text = "--defsym=__xtable_bytes=" + std::to_string(p.table.size() * ENTRY_SIZE) + "\n";
    for (auto& [seg, sec] : p.section_of_segment)
        text += "--defsym=__xthunk_bytes_" + std::to_string(seg) + "=" +
                std::to_string(p.thunks[seg].size() * ENTRY_SIZE) + "\n";
    return text;
}

int plan(const char* elf, const char* out)
{
    Program p;
    if (!load(p, elf) || !analyse(p)) {
        fprintf(stderr, "farlink: %s\n", p.error.c_str());
        return 1;
    }
    std::string text = plan_text(p);
    std::vector<uint8_t> bytes(text.begin(), text.end());
    if (!write_file(out, bytes)) {
        perror(out);
        return 1;
    }
    return 0;
}

struct Writer {
    Program& p;
    std::vector<uint8_t>& image;
    std::vector<uint32_t> relocs;
    std::map<int, uint32_t> lma;             // code segment -> its image offset
    std::map<int, uint32_t> xcall;           // code segment -> offset of its __xcall

    bool put(int seg, uint32_t offset, const uint8_t* bytes, uint32_t n)
    {
        uint32_t at = lma[seg] + offset;
        if (at > image.size() || image.size() - at < n) return fail(p, "the image is shorter than the link");
        memcpy(&image[at], bytes, n);
        return true;
    }

    // The 9-byte entry in segment `seg` at `offset` that reaches routine `t`.
    bool entry(int seg, uint32_t offset, const Target& t)
    {
        uint8_t e[ENTRY_SIZE];
        if (t.segment == seg) {
            e[0] = 0xE9;                                             // jmp rel16
            write_le(e + 1, (t.offset - (offset + 3)) & 0xFFFF, 2);
            memset(e + 3, 0x90, ENTRY_SIZE - 3);
        } else {
            e[0] = 0x66;                                             // movl $imm32, %ecx
            e[1] = 0xB9;
            write_le(e + 2, t.offset, 2);
            write_le(e + 4, lma[t.segment] >> 4, 2);
            e[6] = 0xE9;                                             // jmp __xcall_<seg>
            write_le(e + 7, (xcall[seg] - (offset + ENTRY_SIZE)) & 0xFFFF, 2);
            relocs.push_back(lma[seg] + offset + 4);
        }
        return put(seg, offset, e, ENTRY_SIZE);
    }
};

// Writes the table and the thunks of the analysed program `p` into its image, points the
// references at them and gives the relocation file's bytes in `rel`; false with p.error.
bool patch_image(Program& p, std::vector<uint8_t>& image, std::vector<uint8_t>& rel)
{
    Writer w{p, image, {}, {}, {}};
    uint32_t table_at = 0, table_bytes = 0, data_lma = 0;
    bool ok = symbol(p, "__xtable_bytes", table_bytes) && symbol(p, "__xtable_0", table_at) &&
              symbol(p, "__data_lma", data_lma);
    if (ok && table_bytes != p.table.size() * ENTRY_SIZE)
        ok = fail(p, "the link reserved " + std::to_string(table_bytes / ENTRY_SIZE) + " table entries for " +
                         std::to_string(p.table.size()) + " routines");
    std::map<Target, uint32_t> table_entry;
    uint32_t n = 0;
    for (const Target& t : p.table) table_entry[t] = table_at + ENTRY_SIZE * n++;
    std::map<int, std::map<Target, uint32_t>> thunk_at;
    for (auto& [seg, sec] : p.section_of_segment) {
        if (!ok) break;
        std::string k = std::to_string(seg);
        uint32_t lma = 0, xret = 0, xcall = 0, tab = 0, thunks = 0, thunk_bytes = 0;
        ok = symbol(p, "__seg_lma_" + k, lma) && symbol(p, "__xret_" + k, xret) && symbol(p, "__xcall_" + k, xcall) &&
             symbol(p, "__xtable_" + k, tab) && symbol(p, "__xthunks_" + k, thunks) &&
             symbol(p, "__xthunk_bytes_" + k, thunk_bytes);
        if (!ok) break;
        if (lma % 16 || xret != XRET_OFFSET || tab != table_at)
            ok = fail(p, "segment " + k + " does not have the common layout (image offset, __xret, table)");
        else if (thunk_bytes != p.thunks[seg].size() * ENTRY_SIZE)
            ok = fail(p, "the link reserved " + std::to_string(thunk_bytes / ENTRY_SIZE) + " thunks in segment " + k +
                             " for " + std::to_string(p.thunks[seg].size()));
        w.lma[seg] = lma;
        w.xcall[seg] = xcall;
        n = 0;
        for (const Target& t : p.thunks[seg]) thunk_at[seg][t] = thunks + ENTRY_SIZE * n++;
    }
    for (auto& [seg, sec] : p.section_of_segment) {
        for (auto& [t, at] : table_entry) ok = ok && w.entry(seg, at, t);
        for (auto& [t, at] : thunk_at[seg]) ok = ok && w.entry(seg, at, t);
    }
    for (const Site& s : p.sites) {
        if (!ok) break;
        uint32_t base, value;
        auto seg = p.segment_of_section.find(s.section);
        if (seg != p.segment_of_section.end()) base = w.lma[seg->second];
        else if (p.section_names[s.section] == ".data") base = data_lma;
        else {
            ok = fail(p, "a routine's address in section " + p.section_names[s.section] + ", which is not in the image");
            break;
        }
        // A direct call of a routine that has a table entry goes through the entry.
        if (s.table || table_entry.count(s.target)) value = table_entry.at(s.target);
        else value = thunk_at.at(seg->second).at(s.target);
        if (s.relative) value -= s.offset + (uint32_t)s.width;
        uint32_t at = base + s.offset;
        if (at > image.size() || image.size() - at < (uint32_t)s.width) ok = fail(p, "the image is shorter than the link");
        else write_le(&image[at], value, s.width);
    }
    if (!ok) return false;
    for (uint32_t r : w.relocs) {
        uint8_t b[4];
        write_le(b, r, 4);
        rel.insert(rel.end(), b, b + 4);
    }
    return true;
}

int patch(const char* elf, const char* image_name, const char* relocs_name)
{
    Program p;
    std::vector<uint8_t> image, rel;
    if (!load(p, elf) || !analyse(p)) {
        fprintf(stderr, "farlink: %s\n", p.error.c_str());
        return 1;
    }
    if (!read_file(image_name, image)) {
        perror(image_name);
        return 1;
    }
    if (!patch_image(p, image, rel)) {
        fprintf(stderr, "farlink: %s\n", p.error.c_str());
        return 1;
    }
    if (!write_file(image_name, image) || !write_file(relocs_name, rel)) {
        fprintf(stderr, "farlink: cannot write %s or %s\n", image_name, relocs_name);
        return 1;
    }
    const char* name = strrchr(elf, '/') ? strrchr(elf, '/') + 1 : elf;
    for (auto& [seg, sec] : p.section_of_segment)
        printf("%s: code segment %d: %u bytes of 64 KB (%zu table entries, %zu thunks)\n", name, seg,
               p.sections[sec].sh_size, p.table.size(), p.thunks[seg].size());
    return 0;
}

} // namespace

static const char USAGE[] =
    "usage: farlink plan ELF DEFSYMS\n"
    "       farlink patch ELF IMAGE RELOCS\n"
    "The far linker of dos-build programs whose code spans several segments.\n"
    "  plan   after a first link of ELF: writes to DEFSYMS the ld options that reserve\n"
    "         the room of the routine table and the thunks\n"
    "  patch  after the second link and objcopy: writes the table and the thunks into\n"
    "         IMAGE and the image offsets of the segment words to RELOCS\n";

int main(int argc, char** argv)
{
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        fputs(USAGE, stdout);
        return 0;
    }
    if (argc == 4 && strcmp(argv[1], "plan") == 0) return plan(argv[2], argv[3]);
    if (argc == 5 && strcmp(argv[1], "patch") == 0) return patch(argv[2], argv[3], argv[4]);
    fputs(USAGE, stderr);
    return 2;
}
