// tests/dos/progs/crttest.cpp: CRTTEST.EXE, the run-time library and the pc/ services checked on DOS.
//
// Run with the arguments  one "two three" four  on a C: that holds \SUB\DEEP, from C:\SUB.
// Prints a line per failed check and "crt: N passed, N failed"; the exit-time list then
// prints its lines. "CRTTEST quick" writes to the buffered stdout and quick-exits with 7.
// "CRTTEST stack N" writes N bytes of a local buffer, so that the stack's high-water mark
// at exit can be checked against a known depth.
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include "pc/far.h"
#include <stdlib.h>
#include <string.h>
#include "pc/bios.h"
#include "pc/crt.h"
#include "pc/dos.h"
#include "pc/dos/dos_call.h"
#include "tests/cases/crt_path_cases.h"

namespace {

// Runs groups of checks in a fixed order, all reporting through check, which keeps the two totals
// that main prints and turns into the exit code. A failed check does not stop the run. The groups
// lean on state outside the program: the command line, the environment, the current directory and
// drive D:, where a file is created and removed. Two special command lines bypass the checks and
// try the quick exit or the stack instead.
int passed, failed;

void check(bool ok, const char* what, const char* detail = "")
{
    if (ok) passed++;
    else {
        failed++;
        printf("FAIL %s %s\n", what, detail);
    }
}

void check_str(const char* got, const char* want, const char* what)
{
    char detail[160];
    snprintf(detail, sizeof detail, "got [%s] want [%s]", got ? got : "(null)", want ? want : "(null)");
    // Two nulls count as equal, which is how a case expects a refusal; null against a string fails
    // without reaching strcmp.
    check(got && want ? strcmp(got, want) == 0 : got == want, what, detail);
}

struct Constructed {
    int value;
    Constructed() : value(42) {}
    ~Constructed() { printf("destructor\n"); }
};
Constructed constructed;

void formats()
{
    char b[64];
#define FMT(want, ...) do { snprintf(b, sizeof b, __VA_ARGS__); check_str(b, want, #__VA_ARGS__); } while (0)
    FMT("-5|   42|42   |00042", "%d|%5d|%-5d|%05d", -5, 42, 42, 42);
    // The precision pads with zeros and the width then with spaces, so %5.3d of 7 is two spaces
    // and 007; with %05d the sign counts towards the width.
    FMT("+7| 7|  007|-0007", "%+d|% d|%5.3d|%05d", 7, 7, 7, -7);
    FMT("ff|FF|0xff|17|017|0", "%x|%X|%#x|%o|%#o|%#x", 255, 255, 255, 15, 15, 0);
    FMT("4294967295|-2147483648|2147483647", "%u|%ld|%ld", -1, (long)INT32_MIN, (long)INT32_MAX);
    FMT("1|255|65535", "%hd|%hhu|%hu", 65537, 511, -1);
    const char* volatile none = nullptr;
    FMT("abc|  abc|abc  |ab|(null)", "%s|%5s|%-5s|%.2s|%s", "abc", "abc", "abc", "abc", none);
    FMT("x|%|   9|ab", "%c|%%|%*d|%.*s", 'x', 4, 9, 2, "abcd");
    FMT("Number of Files Copied: 12", "Number of Files Copied: %ld", 12L);
    FMT("Terminating, File Size: 10\tSpace Free, Target Drive: 6", "Terminating, File Size: %ld\tSpace Free, Target Drive: %ld", 10L, 6L);
    FMT("(32:3:2:1) Error Opening", "(%d:%d:%d:%d) Error %s", 32, 3, 2, 1, "Opening");
    char small[6];
    int n = snprintf(small, sizeof small, "%s", "abcdefgh");
    // Five characters and the terminator fill the buffer, while the result is the full length of
    // 8.
    check(n == 8 && strcmp(small, "abcde") == 0, "snprintf cuts and counts");
}

void conversions()
{
    // used counts the characters strtol takes, blanks and sign included: 5 for two blanks, + and
    // 42. It is 0 when there is no number, and 1 for 0x, where only the 0 counts.
    struct Case { const char* text; int base; long want; int used; int err; };
    const Case cases[] = {
        {"123", 10, 123, 3, 0},
        {"  +42abc", 10, 42, 5, 0},
        {"-0x1f", 16, -31, 5, 0},
        {"0x1F", 0, 31, 4, 0},
        {"077", 0, 63, 3, 0},
        {"z", 36, 35, 1, 0},
        {"2147483647", 10, LONG_MAX, 10, 0},
        {"2147483648", 10, LONG_MAX, 10, ERANGE},
        {"-2147483648", 10, LONG_MIN, 11, 0},
        {"-2147483649", 10, LONG_MIN, 11, ERANGE},
        {"abc", 10, 0, 0, 0},
        {"0x", 16, 0, 1, 0},
    };
    for (const Case& c : cases) {
        // strtol leaves errno alone on success, so an old value would fail the case.
        errno = 0;
        char* end;
        long v = strtol(c.text, &end, c.base);
        char detail[80];
        snprintf(detail, sizeof detail, "[%s] base %d: %ld, used %d, errno %d", c.text, c.base, v, (int)(end - c.text), errno);
        check(v == c.want && end - c.text == c.used && errno == c.err, "strtol", detail);
    }
    check(atol(" -17x") == -17 && atoi("99") == 99, "atol and atoi");
    check(strtoul("4294967295", nullptr, 10) == 4294967295UL, "strtoul");

    // 64-bit division goes through the compiler's helpers; volatile keeps it from folding.
    volatile int64_t big = 1573040LL * 86400 * 3 + 7, neg = -big, ten = 10;
    volatile uint64_t ubig = 0xFEDCBA9876543210ULL, useven = 7;
    // Division truncates towards zero, so the negative dividend leaves a remainder of -7, not 3.
    check(big / ten == 40773196800LL && big % ten == 7 && neg / ten == -40773196800LL && neg % ten == -7 &&
          ubig / useven == 0x2468ACF13579BE02ULL && ubig % useven == 2, "64-bit division");
}

void strings()
{
    char b[16] = "abcdefgh";
    // Source and target overlap by four bytes; copying upwards from the start would repeat ab and
    // give abababab.
    memmove(b + 2, b, 6);
    check_str(b, "ababcdef", "memmove up");
    memmove(b, b + 2, 6);
    check_str(b, "abcdefef", "memmove down");
    check(strrchr("a\\b\\c", '\\') - "a\\b\\c" == 3 || strcmp(strrchr("a\\b\\c", '\\'), "\\c") == 0, "strrchr");
    check(strstr("gleaner", "ean") && strcmp(strstr("gleaner", "ean"), "eaner") == 0 && !strstr("abc", "x"), "strstr");
    // Characters compare as unsigned, so FFh sorts after a.
    check(strncmp("abcd", "abcx", 3) == 0 && strcmp("a", "b") < 0 && strcmp("\xff", "a") > 0, "strcmp and strncmp");
    check(pc::str_icmp("c:\\out\\GLE1.TXT", "C:\\OUT\\gle1.txt") == 0 && pc::str_icmp("a", "B") < 0 &&
          pc::str_icmp("ab", "A") > 0, "str_icmp");
    char cat[12] = "ab";
    strncat(cat, "cdefgh", 3);
    check_str(cat, "abcde", "strncat");
    check(strspn("  x", " ") == 2 && strcspn("ab:c", ":\\") == 2 && strpbrk("c:\\x", ":\\") && *strpbrk("c:\\x", ":\\") == ':',
          "strspn, strcspn, strpbrk");
}

// The table is the host build's too (tests/unit/pc/crt_path_test.cpp).
void paths()
{
    for (const SplitCase& c : SPLIT_CASES) {
        char drive[DOS_DRIVE_MAX], dir[DOS_DIR_MAX], name[DOS_FNAME_MAX], ext[DOS_EXT_MAX];
        int flags = pc::split_path(c.path, drive, dir, name, ext);
        char detail[160];
        snprintf(detail, sizeof detail, "[%s]: [%s] [%s] [%s] [%s] %#x", c.path, drive, dir, name, ext, flags);
        check(strcmp(drive, c.drive) == 0 && strcmp(dir, c.dir) == 0 && strcmp(name, c.name) == 0 &&
              strcmp(ext, c.ext) == 0 && flags == c.flags, "split_path", detail);
    }
    for (const FullCase& f : FULL_CASES) {
        char buf[DOS_PATH_MAX];
        // With this filler a result lacking its terminator cannot match. The limit under test is
        // f.size, not the buffer's own size: C:\SUB\X.TXT has 12 characters, so 13 bytes hold it
        // and 12 do not.
        memset(buf, '#', sizeof buf);
        const char* got = pc::full_path(buf, f.path, f.size);
        check_str(got, f.want, f.path);
    }
}

void heaps()
{
    static void* blocks[200];
    int n = 0;
    uint32_t total = 0;
    // The index is tested first, which keeps the store inside the array. Each block is filled with
    // its own index, so a later block written over its end shows in the last byte.
    while (n < 200 && (blocks[n] = pc::near_alloc(1000)) != nullptr) { memset(blocks[n], n, 1000); n++; total += 1000; }
    // A 64 KB segment has room for at most 65 blocks of 1000 bytes.
    check(n > 20 && n < 66, "near heap refuses when full");
    bool intact = true;
    for (int i = 0; i < n; i++) intact = intact && ((uint8_t*)blocks[i])[999] == (uint8_t)i;
    check(intact, "near heap blocks do not overlap");
    for (int i = 0; i < n; i++) pc::near_free(blocks[i]);
    // Far larger than one block, so it fits only if the freed blocks have become one: after 50
    // blocks it asks for 48000 bytes.
    void* big = pc::near_alloc((uint16_t)(total - 2000));
    check(big != nullptr, "freed neighbours merge into one block");
    pc::near_free(big);
    check(pc::near_alloc(0xFFF0) == nullptr && malloc(70000) == nullptr, "requests beyond the segment are refused");
    char* p = (char*)malloc(10);
    strcpy(p, "123456789");
    p = (char*)realloc(p, 2000);
    check(p && strcmp(p, "123456789") == 0, "realloc keeps the contents");
    free(p);

    uint32_t avail = pc::far_heap_avail();
    uint16_t seg = pc::far_heap_alloc(100000);
    check(avail > 100000 && seg != 0, "far heap gives a DOS block");
    if (seg) {
        // 100000 bytes are exactly 6250 paragraphs, so the last byte is at offset 15 of segment
        // seg + 6249.
        pc::far_write8(pc::far_make((uint16_t)(seg + 100000 / 16 - 1), 15), 0x5A);
        check(pc::far_read8(pc::far_make((uint16_t)(seg + 100000 / 16 - 1), 15)) == 0x5A, "far block is usable to its end");
        check(pc::far_heap_avail() <= avail - 100000, "far heap shrinks");
        pc::far_heap_free(seg);
    }
    check(pc::far_heap_avail() == avail, "far heap gives the block back");
    check(pc::far_heap_alloc(avail + 16) == 0, "far heap refuses beyond the largest block");
}

void environment(int argc, char** argv)
{
    check(argc == 4, "argc");
    if (argc == 4) {
        check_str(argv[1], "one", "argv[1]");
        check_str(argv[2], "two three", "argv[2]");
        check_str(argv[3], "four", "argv[3]");
    }
    const char* base = strrchr(argv[0], '\\');
    check_str(base, "\\CRTTEST.EXE", "argv[0] from the environment");
    check_str(getenv("COMSPEC"), "Z:\\COMMAND.COM", "getenv");
    // COMSPE is the start of a name that exists; a comparison that stops at the shorter name would
    // find it.
    check(getenv("COMSPE") == nullptr && getenv("NOPE") == nullptr, "getenv of absent names");
    check(constructed.value == 42, "static constructor ran");
}

void dos_services()
{
    errno = 0;
    check(pc::remove_file("C:\\NOPE.TXT") == -1 && errno == ENOENT, "remove of a missing file");
    check_str(strerror(EINVAL), "Invalid argument", "strerror(EINVAL)");
    errno = EINVAL;
    perror("Invalid command line option:");

    static uint8_t mine[128];
    // A known transfer area is set first, so the checks can tell whether it is still current after
    // the find calls.
    pc::dos_set_dta(mine);
    pc::DosFindRec outer, inner;
    int r = pc::find_first("*.*", &outer, 0x10);
    // A second search starts before the first goes on, so find_next below works only if the two
    // searches keep separate state.
    int r2 = pc::find_first("*.*", &inner, 0x10);
    check(r == 0 && r2 == 0 && pc::dos_get_dta() == mine, "find_first keeps the DTA");
    check(pc::find_next(&outer) == 0 && pc::dos_get_dta() == mine, "find_next keeps the DTA");
    check(pc::find_first("*.NONE", &outer, 0) == -1 && (errno == ENOENT || errno == ENMFILE), "find_first with no match");

    int h = pc::dos_create("D:\\T.TMP", 0);
    check(h > 4 && pc::dos_write(h, "hello", 5) == 5 && pc::dos_seek(h, 1, 0) == 1, "create, write, seek");
    char buf[8] = {0};
    int h2 = pc::dos_dup(h);
    // The seek on h left the shared position at 1, so a read of 8 through h2 returns the 4 bytes
    // that remain; the zeroed buffer supplies the terminator.
    check(h2 > 4 && pc::dos_read(h2, buf, 8) == 4 && strcmp(buf, "ello") == 0, "dup shares the position");
    check(pc::dos_close(h2) == 0 && pc::dos_close(h) == 0 && pc::dos_close(h) == -1, "close, and close again fails");
    pc::DosError e;
    // Must come straight after the failed second close, because DOS reports the extended error of
    // the last failed call.
    pc::dos_ext_error(&e);
    check(e.code == pc::DE_BAD_HANDLE, "extended error of a bad handle");
    // DOSBox keeps the attributes that mtools gave this image's file, but sets none itself.
    check((pc::dos_get_attrib("D:\\RH.TXT") & 0x07) == 0x03, "attributes of a read-only hidden file");
    check(pc::remove_file("D:\\T.TMP") == 0 && pc::dos_get_attrib("D:\\T.TMP") == -1, "remove");

    char cwd[64];
    check(pc::dos_getcwd(0, cwd) == 0 && strcmp(cwd, "SUB") == 0, "getcwd");
    check(pc::dos_chdir("DEEP") == 0 && pc::dos_getcwd(3, cwd) == 0 && strcmp(cwd, "SUB\\DEEP") == 0 &&
          pc::dos_chdir("C:\\SUB") == 0, "chdir");
    check(pc::dos_chdir("NOPE") == -1, "chdir to a missing directory");
    // DOSBox lets a program into a directory beyond DOS's 64 bytes; its name must not
    // overrun a 64-byte buffer.
    struct { char cwd[64]; char guard[16]; } area;
    memset(&area, '#', sizeof area);
    // SUB\DEEP is 8 characters and the seven names add 9 each, 71 in all, more than a 64-byte
    // buffer holds.
    bool entered = pc::dos_chdir("DEEP\\DIRNAME0\\DIRNAME1\\DIRNAME2\\DIRNAME3\\DIRNAME4\\DIRNAME5\\DIRNAME6") == 0;
    check(entered && pc::dos_getcwd(0, area.cwd) == -1 && area.guard[0] == '#' && area.guard[15] == '#',
          "getcwd refuses a directory beyond 64 bytes");
    pc::dos_chdir("C:\\SUB");
    // Drives count from 0 here, so 2 is C: and 0 is A:; the numbers given to dos_getcwd and
    // dos_free_space count from 1, so there 3 is C:.
    uint8_t cur = pc::dos_current_drive();
    check(cur == 2 && pc::dos_select_drive(0) >= 3 && pc::dos_current_drive() == 0, "select drive");
    pc::dos_select_drive(cur);
    pc::DosFreeSpace fs;
    pc::dos_free_space(17, &fs);
    check(fs.sectors_per_cluster == 0xFFFF, "free space of a missing drive");
    pc::dos_free_space(3, &fs);
    check(fs.sectors_per_cluster != 0xFFFF && fs.bytes_per_sector == 512, "free space of C:");
    check(pc::dos_switch_char() == '/' && (pc::dos_version() & 0xFF) >= 3, "switch character and version");

    uint32_t t0 = pc::bios_ticks();
    for (int i = 0; i < 3; i++) pc::idle();
    uint32_t t1 = pc::bios_ticks();
    // 20 ticks are a little over a second at the BIOS rate of about 18.2 a second.
    check(t1 > t0 && t1 - t0 < 20, "the tick count moves while idle");
}

// Every byte of the n-byte buffer is written.
__attribute__((noinline)) int deep(uint16_t n)
{
    // alloca takes the buffer from the stack, and volatile keeps the writes from being dropped.
    // The last byte is n - (n - 1) = 1 for any n above 0, which main tests.
    volatile char* buf = (volatile char*)__builtin_alloca(n);
    for (uint16_t i = 0; i < n; i++) buf[i] = (char)(n - i);
    return buf[n - 1];
}

// atexit runs its list backwards, so this line comes before first's; the destructor of
// constructed, which was built before main, comes after both.
void second() { printf("exit-time: second\n"); }
void first()  { printf("exit-time: first\n"); }

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && strcmp(argv[1], "quick") == 0) {
        // If the quick exit ran the exit-time list, this routine's line would give it away.
        atexit(first);
        printf("this stays in the buffer\n");
        _Exit(7);
    }
    if (argc == 3 && strcmp(argv[1], "stack") == 0) {
        uint16_t n = (uint16_t)atoi(argv[2]);
        return n > 0 && n <= 6000 && deep(n) == 1 ? 0 : 1;
    }
    formats();
    conversions();
    strings();
    paths();
    heaps();
    environment(argc, argv);
    dos_services();
    atexit(first);
    atexit(second);
    printf("crt: %d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
