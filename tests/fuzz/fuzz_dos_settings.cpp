// tests/fuzz/fuzz_dos_settings.cpp: any values of the virtual PC's settings (DOS_FREE_*,
// DOS_CLUSTER_*, DOS_FAULT_*, DOS_SWITCHAR, DOS_VERSION, DOS_HEAP, DOS_FILES, DOS_VIDEO,
// DOS_ROWS) read as a program starts, then a program's use of what they set: the free
// space of each drive, files opened, written and read, the near heap and the text mode.
// Nothing may read or write outside its buffers or hang; a value given as a plain number
// must mean what it says:
//   - the cluster is 512 to 32768 bytes, a power of two: the one DOS_CLUSTER names if it
//     is such a number, and the free space reported is within DOS_FREE's cap;
//   - a write is cut at the cap, never more;
//   - DOS_VERSION "major.minor" and DOS_SWITCHAR are reported as given;
//   - DOS_FILES n > 3 lets n - 3 files be open at once (at most the 15 handles a program has);
//   - the near heap gives a block exactly when it says it has the room;
//   - the screen has 25 rows, or the 43 or 50 of DOS_ROWS on an EGA, VGA or MCGA.
// The drives' host directories are fixed: a mapping from the input could reach any host
// directory. DOS_CLOCK and the serial lines (DOS_COM*, DOS_UART*) are read once per
// process, and the lines open sockets and descriptors: they have no target here.
//
// Input: the values of the variables in the order of VARIABLES, each up to a 0xFF byte
// (an empty value leaves the variable unset; a value of a single 0xFE byte sets it empty).
#include <stdint.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "pc/crt.h"
#include "pc/dos.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"

static std::string root;

static const char* const VARIABLES[] = {
    "DOS_FREE_C", "DOS_FREE_D", "DOS_CLUSTER_C", "DOS_CLUSTER_D", "DOS_SWITCHAR", "DOS_VERSION", "DOS_HEAP",
    "DOS_FILES", "DOS_FAULT_SHARE", "DOS_FAULT_READ", "DOS_FAULT_WRITE", "DOS_FAULT_NOTREADY", "DOS_VIDEO", "DOS_ROWS",
};
constexpr int COUNT = sizeof VARIABLES / sizeof VARIABLES[0];

// A decimal number of at most 18 digits and nothing else; -1 otherwise.
static int64_t plain_number(const char* v)
{
    if (!v || !*v || strlen(v) > 18) return -1;
    int64_t n = 0;
    for (const char* p = v; *p; p++) {
        if (*p < '0' || *p > '9') return -1;
        n = n * 10 + (*p - '0');
    }
    return n;
}

static void check_drive(char letter)
{
    pc::DosFreeSpace fs;
    pc::dos_free_space((uint8_t)(letter - 'A' + 1), &fs);
    if (fs.sectors_per_cluster == 0xFFFF) return;     // not ready, as DOS_FAULT_NOTREADY says
    uint32_t cluster = (uint32_t)fs.sectors_per_cluster * fs.bytes_per_sector;
    if (fs.bytes_per_sector != 512 || cluster < 512 || cluster > 32768 || (cluster & (cluster - 1))) abort();
    if (fs.total_clusters < fs.avail_clusters) abort();
    std::string var = std::string("DOS_CLUSTER_") + letter;
    int64_t want = plain_number(getenv(var.c_str()));
    if (want >= 512 && want <= 32768 && (want & (want - 1)) == 0 && cluster != (uint32_t)want) {
        fprintf(stderr, "%s=%s gave clusters of %u bytes\n", var.c_str(), getenv(var.c_str()), cluster);
        abort();
    }
    var = std::string("DOS_FREE_") + letter;
    int64_t cap = plain_number(getenv(var.c_str()));
    if (cap >= 0 && (int64_t)fs.avail_clusters * cluster > cap) {
        fprintf(stderr, "%s=%s: %u clusters of %u bytes free\n", var.c_str(), getenv(var.c_str()), fs.avail_clusters, cluster);
        abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (root.empty()) {
        char tmpl[] = "/tmp/fuzz_settings_XXXXXX";
        root = mkdtemp(tmpl);
        mkdir((root + "/C").c_str(), 0755);
        mkdir((root + "/D").c_str(), 0755);
        setenv("DOS_DRIVE_C", (root + "/C").c_str(), 1);
        setenv("DOS_DRIVE_D", (root + "/D").c_str(), 1);
    }
    std::string values[COUNT];
    for (int i = 0; i < COUNT; i++) {
        const uint8_t* end = (const uint8_t*)memchr(data, 0xFF, size);
        size_t n = end ? (size_t)(end - data) : size;
        values[i] = std::string((const char*)data, strnlen((const char*)data, n));
        data += n < size ? n + 1 : n;
        size -= n < size ? n + 1 : n;
        if (values[i] == "\xFE") setenv(VARIABLES[i], "", 1);
        else if (values[i].empty()) unsetenv(VARIABLES[i]);
        else setenv(VARIABLES[i], values[i].c_str(), 1);
    }
    // What a program start reads: the machine (video) and DOS.
    pc::host::machine_reset();
    pc::host::clock_set_virtual(1000);
    pc::host::reset();

    check_drive('C');
    check_drive('D');
    uint16_t version = pc::dos_version();
    const char* v = getenv("DOS_VERSION");
    if (v && *v) {
        std::string s = v;
        size_t dot = s.find('.');
        int64_t major = plain_number(s.substr(0, dot).c_str());
        int64_t minor = dot == std::string::npos ? 0 : plain_number(s.substr(dot + 1).c_str());
        if (major >= 0 && major <= 255 && minor >= 0 && minor <= 255 && version != (uint16_t)(major | minor << 8)) abort();
    }
    const char* sw = getenv("DOS_SWITCHAR");
    if (pc::dos_switch_char() != (sw && *sw ? (uint8_t)*sw : '/')) abort();

    // A file written on each drive: never more than asked, and within the cap.
    static uint8_t block[40000];
    for (char letter : {'C', 'D'}) {
        char name[] = "X:\\F.DAT";
        name[0] = letter;
        int h = pc::dos_create(name, 0);
        if (h < 0) continue;
        int64_t cap = plain_number(getenv((std::string("DOS_FREE_") + letter).c_str()));
        int n = pc::dos_write(h, block, sizeof block);
        if (n > (int)sizeof block || (cap >= 0 && n > cap)) abort();
        pc::dos_seek(h, 0, 0);
        pc::dos_read(h, block, sizeof block);
        pc::dos_close(h);
        pc::dos_delete(name);
    }

    // The system file table: n - 3 files open at once.
    int64_t files = plain_number(getenv("DOS_FILES"));
    FILE* f = fopen((root + "/C/OPEN.DAT").c_str(), "w");
    if (f) fclose(f);
    int handles[20], opened = 0;
    for (int i = 0; i < 20; i++) {
        handles[i] = pc::dos_open("C:\\OPEN.DAT", 0x40);
        if (handles[i] >= 0) opened++;
    }
    for (int i = 0; i < 20; i++)
        if (handles[i] >= 0) pc::dos_close(handles[i]);
    bool faulted = getenv("DOS_FAULT_SHARE") || getenv("DOS_FAULT_NOTREADY");
    if (files > 3 && files <= 255 && !faulted && opened != (files - 3 < 15 ? files - 3 : 15)) {
        fprintf(stderr, "DOS_FILES=%s: %d files open at once\n", getenv("DOS_FILES"), opened);
        abort();
    }

    // The near heap: a block exactly when the room is there.
    uint32_t avail = pc::near_heap_avail();
    uint16_t want = (uint16_t)(avail > 0xFFFF ? 0xFFFF : avail);
    void* p = want ? pc::near_alloc(want) : nullptr;
    if (want && !p) {
        fprintf(stderr, "DOS_HEAP=%s: %u bytes said free, none given\n", getenv("DOS_HEAP"), avail);
        abort();
    }
    pc::near_free(p);
    if (avail < 0xFFFF) {
        void* q = pc::near_alloc((uint16_t)(avail + 1));
        if (q) {
            fprintf(stderr, "DOS_HEAP=%s: %u bytes said free, %u given\n", getenv("DOS_HEAP"), avail, avail + 1);
            abort();
        }
    }

    int rows = pc::host::video_rows();
    int64_t asked = plain_number(getenv("DOS_ROWS"));
    const char* adapter = getenv("DOS_VIDEO");
    bool ega_class = !adapter || (strncmp(adapter, "vga", 3) == 0 || strncmp(adapter, "ega", 3) == 0 ||
                                  strncmp(adapter, "mcga", 4) == 0);
    static const char* const names[] = {"vga", "vga-mono", "ega", "ega-mono", "mcga", "mcga-mono", "cga", "cga-bw", "mda", "none"};
    bool known = !adapter;
    for (const char* n : names) known = known || strcmp(adapter, n) == 0;
    bool plain = asked >= 0 || !getenv("DOS_ROWS");
    if (rows != 25 && rows != 43 && rows != 50) abort();
    if (known && plain && rows != (ega_class && (asked == 43 || asked == 50) ? asked : 25)) {
        fprintf(stderr, "DOS_VIDEO=%s DOS_ROWS=%s: %d rows\n", adapter ? adapter : "", getenv("DOS_ROWS"), rows);
        abort();
    }
    pc::host::reset_empty();
    return 0;
}
