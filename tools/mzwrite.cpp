// tools/mzwrite.cpp: writes a DOS MZ executable around the flat image of a dos-build program.
//
// The image holds the code segment and, from a paragraph boundary, the initialised part
// of the data segment. The startup code carries a layout record ("DOSL") that says where
// the data segment starts and where its BSS ends; from it the header gets the initial
// SS:SP (top of a 64 KB data segment) and the memory the program needs beyond the image.
// A small-model program needs no relocations: its code finds its data segment from CS.
// A program with several code segments comes with the file of relocations that the far
// linker wrote (the image offsets of the segment words of its far calls, 32-bit little-
// endian each); its code may then pass 64 KB.
#include "file_bytes.h"
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

struct Layout {
    uint32_t code_size;
    uint16_t data_paras;
    uint16_t bss_end;
    uint16_t stack_size;
    uint16_t heap_end;
};

uint16_t get16(const std::vector<uint8_t>& v, size_t at)
{
    return (uint16_t)(v[at] | v[at + 1] << 8);
}

void put16(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

bool find_layout(const std::vector<uint8_t>& img, Layout& l)
{
    for (size_t at = 0; at + 16 <= img.size() && at < 16; at++) {
        if (memcmp(&img[at], "DOSL", 4) != 0) continue;
        l.code_size = get16(img, at + 4) | (uint32_t)get16(img, at + 6) << 16;
        l.data_paras = get16(img, at + 8);
        l.bss_end = get16(img, at + 10);
        l.stack_size = get16(img, at + 12);
        l.heap_end = get16(img, at + 14);
        return true;
    }
    return false;
}

// Builds the executable of the image `img` in `exe`: a small-model program when `rel` is
// null, else one of several code segments with those relocations (the far linker's file).
// True with the summary line in `message`, or false with what is wrong in it.
bool make_exe(const std::vector<uint8_t>& img, const std::vector<uint8_t>* rel, const char* name,
              std::vector<uint8_t>& exe, std::string& message)
{
    char text[512];
    Layout l;
    if (!find_layout(img, l)) {
        snprintf(text, sizeof text, "mzwrite: %s has no layout record", name);
        message = text;
        return false;
    }
    uint32_t data_at = (uint32_t)l.data_paras * 16;
    uint32_t data_size = img.size() > data_at ? (uint32_t)img.size() - data_at : 0;
    uint32_t bss_size = l.bss_end > data_size ? l.bss_end - data_size : 0;
    uint32_t heap_size = l.heap_end > l.bss_end ? l.heap_end - l.bss_end : 0;
    bool medium = rel != nullptr;
    if ((!medium && l.code_size > 0x10000) || data_at < l.code_size || data_size + bss_size + l.stack_size > 0x10000 ||
        heap_size == 0) {
        snprintf(text, sizeof text, "mzwrite: %s does not fit its model: code %u bytes, data %u + BSS %u + stack %u bytes",
                 name, l.code_size, data_size, bss_size, l.stack_size);
        message = text;
        return false;
    }
    // Each relocation: offset and segment of the word, relative to the load segment. The
    // word lies in the code, below the data segment (an offset near 4 GB does not wrap).
    size_t relocations = medium ? rel->size() / 4 : 0;
    if (relocations > 0xFFFF) {
        message = "mzwrite: too many relocations";
        return false;
    }
    std::vector<uint8_t> table;
    for (size_t i = 0; i < relocations * 4; i += 4) {
        const std::vector<uint8_t>& r = *rel;
        uint32_t at = r[i] | r[i + 1] << 8 | r[i + 2] << 16 | (uint32_t)r[i + 3] << 24;
        if (at > data_at || data_at - at < 2) {
            snprintf(text, sizeof text, "mzwrite: relocation at %u lies outside the code", at);
            message = text;
            return false;
        }
        uint8_t e[4];
        put16(e, at & 0xF);
        put16(e + 2, at >> 4);
        table.insert(table.end(), e, e + 4);
    }
    uint32_t header_paras = (uint32_t)(0x1C + table.size() + 15) / 16;
    std::vector<uint8_t> h(header_paras * 16, 0);

    uint32_t file_size = (uint32_t)h.size() + (uint32_t)img.size();
    uint32_t need = data_at + 0x10000;                  // the whole data segment in memory
    uint32_t extra = (need - (uint32_t)img.size() + 15) / 16;
    if (extra > 0xFFFF) {
        snprintf(text, sizeof text, "mzwrite: %s does not fit in memory: its data segment ends %u bytes beyond the image",
                 name, need - (uint32_t)img.size());
        message = text;
        return false;
    }
    h[0] = 'M';
    h[1] = 'Z';
    put16(&h[2], file_size % 512);
    put16(&h[4], (file_size + 511) / 512);
    put16(&h[6], (uint32_t)relocations);
    put16(&h[8], header_paras);
    put16(&h[10], extra);                               // minimum memory beyond the image
    put16(&h[12], extra);                               // and no more than that
    put16(&h[14], l.data_paras);                        // SS, relative to the load segment
    put16(&h[16], 0);                                   // SP: the top of the 64 KB
    put16(&h[20], 0);                                   // IP
    put16(&h[22], 0);                                   // CS
    put16(&h[24], 0x1C);                                // the relocation table
    if (!table.empty()) memcpy(&h[0x1C], table.data(), table.size());
    exe = h;
    exe.insert(exe.end(), img.begin(), img.end());

    if (medium)
        snprintf(text, sizeof text, "%s: %u bytes; code %u bytes in segments, %zu relocations; data %u bytes of 64 KB "
               "(initialised %u, BSS %u, stack %u; near heap %u)",
               name, file_size, l.code_size, relocations, data_size + bss_size + l.stack_size,
               data_size, bss_size, l.stack_size, heap_size);
    else
        snprintf(text, sizeof text, "%s: %u bytes; code %u bytes of 64 KB; data %u bytes of 64 KB "
               "(initialised %u, BSS %u, stack %u; near heap %u)",
               name, file_size, l.code_size, data_size + bss_size + l.stack_size,
               data_size, bss_size, l.stack_size, heap_size);
    message = text;
    return true;
}

} // namespace

static const char USAGE[] =
    "usage: mzwrite IMAGE EXE [RELOCS]\n"
    "Writes the DOS executable EXE around IMAGE, the flat image of a dos-build program (its\n"
    "code, then its initialised data from a paragraph boundary); RELOCS, for code over several\n"
    "segments, is the far linker's file of the segment words to relocate.\n";

int main(int argc, char** argv)
{
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        fputs(USAGE, stdout);
        return 0;
    }
    if (argc != 3 && argc != 4) {
        fputs(USAGE, stderr);
        return 2;
    }
    std::vector<uint8_t> rel;
    if (argc == 4 && (!read_file(argv[3], rel) || rel.size() % 4 != 0)) {
        fprintf(stderr, "mzwrite: cannot read the relocations in %s\n", argv[3]);
        return 1;
    }
    std::vector<uint8_t> img;
    if (!read_file(argv[1], img)) {
        perror(argv[1]);
        return 1;
    }
    const char* name = strrchr(argv[2], '/') ? strrchr(argv[2], '/') + 1 : argv[2];
    std::vector<uint8_t> exe;
    std::string message;
    if (!make_exe(img, argc == 4 ? &rel : nullptr, name, exe, message)) {
        fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }
    FILE* f = fopen(argv[2], "wb");
    if (!f || fwrite(exe.data(), 1, exe.size(), f) != exe.size() || fclose(f) != 0) {
        perror(argv[2]);
        return 1;
    }
    printf("%s\n", message.c_str());
    return 0;
}
