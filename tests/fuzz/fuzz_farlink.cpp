// tests/fuzz/fuzz_farlink.cpp: any ELF file and image through the far linker's reading,
// analysis, plan and patch. Nothing may be read or written outside the file and the
// image; a patch that succeeds keeps the image's size, and each relocation it lists is a
// word inside the image. (Which word holds a segment's paragraph is the link's to get
// right: a file whose thunks lie over its own code gets them overwritten.)
//
// Input: the ELF file's length (2 bytes, little-endian), the ELF file, then the image.
#define main farlink_main
#include "tools/farlink.cpp"
#undef main

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    size_t elf_size = (size_t)(data[0] | data[1] << 8);
    if (elf_size > size - 2) elf_size = size - 2;
    Program p;
    p.file.assign(data + 2, data + 2 + elf_size);
    std::vector<uint8_t> image(data + 2 + elf_size, data + size);
    if (!parse(p, "F.ELF") || !analyse(p)) {
        if (p.error.empty()) abort();
        return 0;
    }
    std::string plan = plan_text(p);
    if (plan.compare(0, 24, "--defsym=__xtable_bytes=") != 0 || plan.back() != '\n') abort();

    size_t image_size = image.size();
    std::vector<uint8_t> rel;
    if (!patch_image(p, image, rel)) {
        if (p.error.empty()) abort();
        return 0;
    }
    if (image.size() != image_size || rel.size() % 4 != 0) abort();
    for (auto& [seg, sec] : p.section_of_segment) {
        uint32_t lma = 0;
        if (!symbol(p, "__seg_lma_" + std::to_string(seg), lma)) abort();
    }
    for (size_t i = 0; i < rel.size(); i += 4) {
        uint32_t at = read_le(&rel[i], 4);
        if (at > image.size() || image.size() - at < 2) abort();
    }
    return 0;
}
