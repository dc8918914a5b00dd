// tests/fuzz/fuzz_mzwrite.cpp: any image and relocation file through the MZ writer. An
// executable it makes must be one DOS can load as the header says: the image whole after
// the header, the sizes in pages that the file has, each relocation inside the code, and
// the stack segment and memory the layout record asks for.
//
// Input: a byte that says whether relocations come (and how many of the input's bytes
// they take), then the relocations, then the image.
#define main mzwrite_main
#include "tools/mzwrite.cpp"
#undef main

static uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    bool medium = data[0] & 0x80;
    size_t rel_bytes = medium ? (size_t)(data[0] & 0x7F) * 4 : 0;
    if (rel_bytes > size - 1) rel_bytes = (size - 1) / 4 * 4;
    std::vector<uint8_t> rel(data + 1, data + 1 + rel_bytes);
    std::vector<uint8_t> img(data + 1 + rel_bytes, data + size);
    std::vector<uint8_t> exe;
    std::string message;
    if (!make_exe(img, medium ? &rel : nullptr, "F.EXE", exe, message)) {
        if (message.empty() || !exe.empty()) abort();
        return 0;
    }
    Layout l;
    if (!find_layout(img, l)) abort();
    uint32_t data_at = (uint32_t)l.data_paras * 16;
    uint16_t last = get16(exe, 2), pages = get16(exe, 4), count = get16(exe, 6), header = get16(exe, 8);
    if (exe[0] != 'M' || exe[1] != 'Z') abort();
    if ((size_t)header * 16 + img.size() != exe.size()) abort();
    if (memcmp(exe.data() + header * 16, img.data(), img.size()) != 0) abort();
    if (pages != (exe.size() + 511) / 512 || last != exe.size() % 512) abort();
    if (count != rel.size() / 4 || get16(exe, 24) != 0x1C || 0x1C + (size_t)count * 4 > (size_t)header * 16) abort();
    for (size_t i = 0; i < count; i++) {
        uint32_t at = le32(&rel[i * 4]);
        uint32_t off = get16(exe, 0x1C + i * 4), seg = get16(exe, 0x1E + i * 4);
        if ((uint64_t)at + 2 > data_at || seg * 16 + off != at) abort();
    }
    // The data segment's 64 KB in memory: the image and the extra paragraphs reach it.
    if (get16(exe, 14) != l.data_paras || get16(exe, 10) != get16(exe, 12)) abort();
    if ((uint64_t)img.size() + (uint64_t)get16(exe, 10) * 16 < (uint64_t)data_at + 0x10000) abort();
    if (!medium && l.code_size > 0x10000) abort();
    return 0;
}
