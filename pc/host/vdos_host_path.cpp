// pc/host/vdos_host_path.cpp: the DOS name of a host path on one of the virtual PC's drives.
#include "pc/host_path.h"
#include "pc/host/vdos.h"
#include <filesystem>
#include <string.h>

namespace pc {

int dos_path_of_host(const char* path, char* out, int size)
{
    if (path == nullptr || path[0] != '/' || size <= 0) return -1;
    std::error_code ec;
    // "." and ".." and doubled separators taken out, links followed as far as the path exists.
    std::string p = std::filesystem::weakly_canonical(path, ec).string();
    if (ec || p.empty()) return -1;
    int best = -1;
    size_t best_len = 0;
    vdos::State& s = vdos::st();
    for (int d = 0; d < vdos::NUM_DRIVES; d++) {
        const vdos::Drive& dr = s.drives[d];
        if (!dr.mapped || dr.root.empty()) continue;
        std::string root = std::filesystem::weakly_canonical(dr.root, ec).string();
        if (ec || root.empty()) continue;
        if (root.size() > 1 && root.back() == '/') root.pop_back();
        bool inside = p == root || (p.compare(0, root.size(), root) == 0 &&
                                    (root == "/" || p[root.size()] == '/'));
        if (inside && (best < 0 || root.size() > best_len)) {
            best = d;
            best_len = root == "/" ? 0 : root.size();
        }
    }
    if (best < 0) return -1;
    std::string dos(1, (char)('A' + best));
    dos += ':';
    if (p.size() > best_len) dos.append(p, best_len, std::string::npos);
    else dos += '/';
    for (char& c : dos) if (c == '/') c = '\\';
    if ((int)dos.size() + 1 > size) return -1;
    memcpy(out, dos.c_str(), dos.size() + 1);
    return 0;
}

} // namespace pc
