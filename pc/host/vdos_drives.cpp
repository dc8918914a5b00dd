// pc/host/vdos_drives.cpp: drives, current directories and free space of the virtual DOS.
#include "pc/host/vdos.h"
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace pc::vdos {

namespace {

constexpr uint16_t BYTES_PER_SECTOR = 512;
constexpr uint32_t MAX_CLUSTERS = 65524;   // what a 16-bit FAT can address

struct HostSpace { uint64_t total, avail; };

// A failed query reads as a drive of zero size with nothing free. The free figure is f_bavail,
// what an unprivileged process may use.
HostSpace host_space(const Drive& dr)
{
    struct statvfs sv;
    if (statvfs(dr.root.c_str(), &sv) != 0) return {0, 0};
    return {(uint64_t)sv.f_blocks * sv.f_frsize, (uint64_t)sv.f_bavail * sv.f_frsize};
}

int64_t clusters_for(int64_t bytes, uint32_t cluster)
{
    // Rounds up, so 513 bytes in 512-byte clusters take 2, while an empty file holds none.
    return bytes <= 0 ? 0 : (bytes + cluster - 1) / cluster;
}

} // namespace

// A drive's geometry as function 36h reports it: 512-byte sectors, and the smallest
// cluster (up to 64 sectors) that lets a 16-bit FAT span the drive.
void drive_geometry(uint8_t d)
{
    Drive& dr = st().drives[d];
    // Worked out once per drive: from then on free_clusters is a running count, and starting again
    // from the cap would forget what writes have taken.
    if (dr.geometry_known) return;
    HostSpace hs = host_space(dr);
    uint16_t spc = 1;
    if (dr.cluster) spc = (uint16_t)(dr.cluster / BYTES_PER_SECTOR);
    else
        while (spc < 64 && hs.total / ((uint64_t)BYTES_PER_SECTOR * spc) > MAX_CLUSTERS) spc *= 2;
    uint64_t cluster = (uint64_t)BYTES_PER_SECTOR * spc;
    uint64_t total = hs.total / cluster;
    dr.sectors_per_cluster = spc;
    // Even 64-sector clusters can leave more than 16 bits hold on a large host disk, so the count
    // is clamped.
    dr.total_clusters = (uint16_t)(total > CLUSTER_CLAMP ? CLUSTER_CLAMP : total);
    dr.free_clusters = -1;
    if (dr.free_cap >= 0) {
        uint64_t avail = hs.avail < (uint64_t)dr.free_cap ? hs.avail : (uint64_t)dr.free_cap;
        dr.free_clusters = (int64_t)(avail / cluster);
    }
    dr.geometry_known = true;
}

uint32_t cluster_bytes(uint8_t d)
{
    drive_geometry(d);
    return (uint32_t)BYTES_PER_SECTOR * st().drives[d].sectors_per_cluster;
}

// Callers ask this before space_release or space_take: it also makes sure the geometry is set, and
// without a cap free_clusters is only the marker -1, not a count to adjust.
bool space_tracked(uint8_t d)
{
    Drive& dr = st().drives[d];
    if (dr.free_cap < 0) return false;
    drive_geometry(d);
    return true;
}

void space_release(uint8_t d, int64_t old_size, int64_t new_size)
{
    uint32_t c = cluster_bytes(d);
    st().drives[d].free_clusters += clusters_for(old_size, c) - clusters_for(new_size, c);
}

// With 2048-byte clusters, 1 free, and 5000 bytes wanted at the end of a 3000-byte file: it holds
// 2 clusters, the limit is 6144, so 3144 bytes fit and the last free cluster is taken.
int64_t space_take(uint8_t d, int64_t size, int64_t pos, int64_t want)
{
    uint32_t c = cluster_bytes(d);
    Drive& dr = st().drives[d];
    int64_t have = clusters_for(size, c);
    // Bytes that fit in the clusters the file holds plus the drive's free ones.
    int64_t limit = (have + dr.free_clusters) * c;
    int64_t end = pos + want;
    if (end > limit) end = limit < pos ? pos : limit;
    // Overwriting inside clusters the file already holds costs nothing.
    int64_t need = clusters_for(end > size ? end : size, c) - have;
    if (need > 0) dr.free_clusters -= need;
    return end - pos;
}

} // namespace pc::vdos

namespace pc {

using namespace pc::vdos;

uint8_t dos_current_drive()
{
    return st().current;
}

uint8_t dos_select_drive(uint8_t drive)
{
    State& s = st();
    // An unmapped drive leaves the current one unchanged, and the return value does not tell;
    // dos_current_drive does.
    if (drive < NUM_DRIVES && s.drives[drive].mapped) s.current = drive;
    return NUM_DRIVES;
}

int dos_getcwd(uint8_t drive, char* buf64)
{
    State& s = st();
    uint8_t d = drive == 0 ? s.current : (uint8_t)(drive - 1);
    if (int e = drive_access(d)) return fail((uint16_t)e);
    const std::string& cwd = s.drives[d].cwd;
    // Copies the terminator too; dos_chdir keeps the directory within the 64 bytes of the buffer.
    memcpy(buf64, cwd.c_str(), cwd.size() + 1);
    succeed();
    return 0;
}

int dos_chdir(const char* path)
{
    Resolved r;
    if (int e = resolve(path, r)) return fail(e == DE_NOT_FOUND ? DE_PATH_NOT_FOUND : (uint16_t)e);
    if (!r.exists || !r.is_dir) return fail(DE_PATH_NOT_FOUND);
    // Drops the "X:\" prefix: "C:\A\B" is kept as "A\B", the root as an empty string.
    std::string dir = r.dos.substr(3);
    if (dir.size() > (size_t)MAX_CWD) return fail(DE_PATH_NOT_FOUND);
    st().drives[r.drive].cwd = dir;
    succeed();
    return 0;
}

void dos_free_space(uint8_t drive, DosFreeSpace* out)
{
    State& s = st();
    uint8_t d = drive == 0 ? s.current : (uint8_t)(drive - 1);
    if (drive_access(d) != 0) {
        *out = {0xFFFF, 0, 0, 0};
        return;
    }
    drive_geometry(d);
    Drive& dr = s.drives[d];
    uint64_t cluster = cluster_bytes(d);
    // Asked of the host afresh, unlike the cached geometry, so other programs' disk use shows.
    int64_t avail = (int64_t)(host_space(dr).avail / cluster);
    if (dr.free_clusters >= 0 && dr.free_clusters < avail) avail = dr.free_clusters;
    if (avail > (int64_t)CLUSTER_CLAMP) avail = CLUSTER_CLAMP;
    if (avail < 0) avail = 0;
    // Keeps the total from falling below the free count.
    uint16_t total = dr.total_clusters < avail ? (uint16_t)avail : dr.total_clusters;
    *out = {dr.sectors_per_cluster, (uint16_t)avail, BYTES_PER_SECTOR, total};
}

uint8_t dos_switch_char()
{
    return st().switch_char;
}

uint16_t dos_version()
{
    // Major version in the low byte: 5.0 gives 0x0005.
    return (uint16_t)(st().ver_major | (st().ver_minor << 8));
}

} // namespace pc
