// pc/host/crt.cpp: the run-time library functions with DOS meaning, on the virtual DOS.
#include "pc/crt.h"
#include "pc/host/vdos.h"
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <ctype.h>

namespace pc {

static void put_part(char* out, const char* from, size_t len, size_t size)
{
    if (!out) return;
    if (len > size - 1) len = size - 1;
    memcpy(out, from, len);
    out[len] = '\0';
}

int split_path(const char* path, char* drive, char* dir, char* name, char* ext)
{
    int flags = 0;
    const char* p = path;
    size_t len = strlen(p);
    if (len >= 2 && p[1] == ':') {
        put_part(drive, p, 2, DOS_DRIVE_MAX);
        flags |= SP_DRIVE;
        p += 2;
        len -= 2;
    } else {
        put_part(drive, "", 0, DOS_DRIVE_MAX);
    }
    const char* last_sep = nullptr;
    for (const char* q = p; *q; q++)
        if (*q == '\\' || *q == '/') last_sep = q;
    const char* file = last_sep ? last_sep + 1 : p;
    if (last_sep) flags |= SP_DIRECTORY;
    put_part(dir, p, (size_t)(file - p), DOS_DIR_MAX);
    const char* dot = strrchr(file, '.');
    if (dot && (strcmp(file, ".") == 0 || strcmp(file, "..") == 0)) dot = nullptr;
    size_t name_len = dot ? (size_t)(dot - file) : strlen(file);
    put_part(name, file, name_len, DOS_FNAME_MAX);
    put_part(ext, dot ? dot : "", dot ? strlen(dot) : 0, DOS_EXT_MAX);
    if (name_len) flags |= SP_FILENAME;
    if (dot) flags |= SP_EXTENSION;
    if (strpbrk(file, "*?")) flags |= SP_WILDCARDS;
    return flags;
}

char* full_path(char* buf, const char* path, size_t size)
{
    using namespace pc::vdos;
    State& s = st();
    uint8_t d = s.current;
    const char* p = path;
    if (p[0] && p[1] == ':') {
        int letter = toupper((unsigned char)p[0]);
        if (letter < 'A' || letter > 'Z') return nullptr;
        d = (uint8_t)(letter - 'A');
        p += 2;
    }
    if (!s.drives[d].mapped) return nullptr;
    std::string out(1, (char)('A' + d));
    out += ":";
    if (*p != '\\' && *p != '/' && !s.drives[d].cwd.empty()) out += "\\" + s.drives[d].cwd;
    // Components are upper-cased; "." and ".." are resolved as text.
    std::string comp;
    auto flush = [&]() {
        if (comp == "..") {
            size_t cut = out.rfind('\\');
            if (cut != std::string::npos && cut >= 2) out.resize(cut);
        } else if (!comp.empty() && comp != ".") {
            out += "\\" + comp;
        }
        comp.clear();
    };
    for (; *p; p++) {
        if (*p == '\\' || *p == '/') flush();
        else comp += (char)toupper((unsigned char)*p);
    }
    flush();
    if (out.size() == 2) out += "\\";
    if (out.size() + 1 > size) return nullptr;
    memcpy(buf, out.c_str(), out.size() + 1);
    return buf;
}

int str_icmp(const char* a, const char* b)
{
    for (;; a++, b++) {
        int ca = toupper((unsigned char)*a), cb = toupper((unsigned char)*b);
        if (ca != cb || ca == 0) return ca - cb;
    }
}

int remove_file(const char* name)
{
    if (dos_delete(name) == 0) return 0;
    DosError e;
    dos_ext_error(&e);
    errno = e.code == DE_NOT_FOUND || e.code == DE_PATH_NOT_FOUND ? ENOENT : EACCES;
    return -1;
}

int find_first(const char* pattern, DosFindRec* rec, uint16_t attrib)
{
    void* saved = dos_get_dta();
    dos_set_dta(rec);
    int r = dos_find_first(pattern, attrib);
    dos_set_dta(saved);
    return r;
}

int find_next(DosFindRec* rec)
{
    void* saved = dos_get_dta();
    dos_set_dta(rec);
    int r = dos_find_next();
    dos_set_dta(saved);
    return r;
}

// Each block carries its size in front so that the heap's use can be counted.
void* near_alloc(uint16_t size)
{
    using namespace pc::vdos;
    State& s = st();
    if (size == 0) return nullptr;
    if (s.heap_limit && s.heap_used + size > s.heap_limit) return nullptr;
    size_t* block = (size_t*)malloc(sizeof(size_t) * 2 + size);
    if (!block) return nullptr;
    block[0] = size;
    s.heap_used += size;
    return block + 2;
}

void near_free(void* p)
{
    if (!p) return;
    size_t* block = (size_t*)p - 2;
    pc::vdos::st().heap_used -= block[0];
    free(block);
}

// DOS memory blocks, in the conventional memory above the program: segments 2000h to
// 9FFFh of the virtual PC's first megabyte, given first fit as DOS gives them.
constexpr uint32_t FAR_FIRST = 0x2000, FAR_END = 0xA000;

uint16_t far_heap_alloc(uint32_t size)
{
    auto& blocks = pc::vdos::st().far_blocks;
    uint32_t paras = (size + 15) >> 4;
    if (size == 0 || paras > 0xFFFF) return 0;
    uint32_t at = FAR_FIRST;
    for (auto& [seg, n] : blocks) {
        if (seg - at >= paras) break;
        at = seg + n;
    }
    if (at + paras > FAR_END) return 0;
    blocks[(uint16_t)at] = paras;
    return (uint16_t)at;
}

void far_heap_free(uint16_t segment)
{
    pc::vdos::st().far_blocks.erase(segment);
}

uint32_t far_heap_avail()
{
    uint32_t at = FAR_FIRST, best = 0;
    for (auto& [seg, n] : pc::vdos::st().far_blocks) {
        if (seg - at > best) best = seg - at;
        at = seg + n;
    }
    if (FAR_END - at > best) best = FAR_END - at;
    return (best > 0xFFFF ? 0xFFFF : best) << 4;
}

} // namespace pc
