// Directories, searches, drives and free space of the virtual DOS, and the DOS-minded run-time functions.
#include "vdos_fixture.h"
#include <fcntl.h>
#include <string.h>
#include <vector>

using namespace pc;

// Keeps one record for the whole search, since find_next goes on from what find_first left in it.
// Names come back in the order the search gives them and are compared as ordered lists, so the
// tests below check the order too. The call that ends the loop leaves its code in last_error.
static std::vector<std::string> find_all(const char* pattern, uint16_t attrib)
{
    std::vector<std::string> names;
    DosFindRec rec;
    for (int r = find_first(pattern, &rec, attrib); r == 0; r = find_next(&rec)) names.push_back(rec.name);
    return names;
}

using Names = std::vector<std::string>;

TEST_F(VdosTest, FindMatchesWildcardsAndAttributeMasks)
{
    write_host("gle1.txt", "12345");
    write_host("GLE2.DOC", "");
    write_host("other.txt", "");
    write_host("noext", "");
    write_host("hidden.txt", "");
    set_dos_attrib("hidden.txt", DA_HIDDEN);
    write_host("system.txt", "");
    set_dos_attrib("system.txt", DA_SYSTEM);
    mkdir_host("gledir");
    // Has no 8.3 form, so it must be missing from the *.TXT lists below, whatever the mask.
    write_host("Not-8.3-name.txt", "");

    EXPECT_EQ((Names{"GLE1.TXT", "GLE2.DOC"}), find_all("GLE*.*", 0));
    EXPECT_EQ((Names{"GLE1.TXT", "GLE2.DOC", "GLEDIR"}), find_all("gle*.*", DA_DIR));
    EXPECT_EQ((Names{"GLE1.TXT", "OTHER.TXT"}), find_all("*.TXT", 0));
    // The mask adds to the plain files instead of selecting by attribute: 0x2F brings in hidden
    // and system files together, while DA_HIDDEN alone still leaves SYSTEM.TXT out.
    EXPECT_EQ((Names{"GLE1.TXT", "HIDDEN.TXT", "OTHER.TXT", "SYSTEM.TXT"}), find_all("*.TXT", 0x2F));
    EXPECT_EQ((Names{"GLE1.TXT", "HIDDEN.TXT", "OTHER.TXT"}), find_all("*.TXT", DA_HIDDEN));
    // A pattern without a dot asks for an empty extension, so GLE1.TXT does not match here.
    EXPECT_EQ((Names{"GLEDIR", "NOEXT"}), find_all("*", DA_DIR));
    EXPECT_EQ((Names{"GLE1.TXT"}), find_all("G?E1.T?T", 0));
    EXPECT_EQ((Names{}), find_all("*.*", DA_LABEL));
    EXPECT_EQ((Names{}), find_all("NOTHING.*", 0));
    // Reads the code left by the search just above; another DOS call in between could replace it.
    EXPECT_EQ(DE_NO_MORE_FILES, last_error().code);

    DosFindRec rec;
    ASSERT_EQ(0, find_first("GLE1.TXT", &rec, 0));
    // The record is packed: copy its fields out before comparing them.
    uint32_t size = rec.size;
    uint16_t date = rec.date;
    uint8_t attrib = rec.attrib;
    EXPECT_EQ(5u, size);
    EXPECT_EQ(0, attrib);
    EXPECT_NE(0, date);
}

TEST_F(VdosTest, SubdirectoriesListDotEntriesAndNestedSearchesKeepTheirPlace)
{
    mkdir_host("a");
    mkdir_host("a/b");
    write_host("a/x1", "");
    write_host("a/x2", "");
    write_host("a/b/y1", "");
    EXPECT_EQ((Names{".", "..", "B", "X1", "X2"}), find_all("C:\\A\\*.*", DA_DIR));
    // The root has no dot entries, unlike the subdirectory above.
    EXPECT_EQ((Names{"A"}), find_all("C:\\*.*", DA_DIR));

    // A search inside a search, each with its own record; the outer one resumes where it was.
    void* dta_before = dos_get_dta();
    DosFindRec outer, inner;
    std::vector<std::string> seen;
    for (int r = find_first("C:\\A\\X*", &outer, 0); r == 0; r = find_next(&outer)) {
        seen.push_back(outer.name);
        for (int q = find_first("C:\\A\\B\\*.*", &inner, 0); q == 0; q = find_next(&inner)) seen.push_back(inner.name);
    }
    // The outer search gives X1, the inner one runs to its end with Y1, the outer one goes on to
    // X2, and the inner one starts afresh with Y1.
    EXPECT_EQ((Names{"X1", "Y1", "X2", "Y1"}), seen);
    EXPECT_EQ(dta_before, dos_get_dta());
}

TEST_F(VdosTest, SearchOfMoreThan65536EntriesListsEachOnceAndEnds)
{
    // 65606 entries: a position kept in 16 bits would wrap after 65536 and list names again or
    // never end.
    const int count = 65536 + 70;
    mkdir_host("many");
    for (int i = 0; i < count; i++) {
        char name[16];
        // Eight digits just fill the name part of an 8.3 name, so each file is visible to DOS and
        // atoi turns its name back into its index.
        snprintf(name, sizeof name, "many/%08d", i);
        int fd = ::open(host(name).c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    std::vector<char> seen(count, 0);
    int found = 0, again = 0;
    DosFindRec rec;
    // The bound stops a search that goes round in circles: after count + 1 entries at least one
    // must be a repeat.
    for (int r = find_first("C:\\MANY\\*", &rec, 0); r == 0 && found + again <= count; r = find_next(&rec)) {
        int i = atoi(rec.name);
        ASSERT_TRUE(i >= 0 && i < count) << rec.name;
        if (seen[i]++) again++;
        else found++;
    }
    EXPECT_EQ(count, found);
    EXPECT_EQ(0, again);
    EXPECT_EQ(DE_NO_MORE_FILES, last_error().code);
}

TEST_F(VdosTest, CurrentDirectoryPerDriveWithDosLimits)
{
    mkdir_host("work");
    mkdir_host("work/src");
    // Room for the 63 characters of the longest current directory and the closing null.
    char cwd[64];
    EXPECT_EQ(0, dos_chdir("work\\SRC"));
    ASSERT_EQ(0, dos_getcwd(0, cwd));
    EXPECT_STREQ("WORK\\SRC", cwd);
    EXPECT_EQ(0, dos_chdir(".."));
    // Here 0 means the current drive and letters count from 1, so 3 is C: and both calls ask about
    // the same drive.
    ASSERT_EQ(0, dos_getcwd(3, cwd));
    EXPECT_STREQ("WORK", cwd);
    EXPECT_EQ(-1, dos_chdir("NOPE"));
    EXPECT_EQ(DE_PATH_NOT_FOUND, last_error().code);
    write_host("file.txt", "");
    // The file exists in the root, but a current directory must be a directory.
    EXPECT_EQ(-1, dos_chdir("\\FILE.TXT"));

    // Nine levels of eight letters exceed the 63 characters a current directory may hold.
    std::string rel, dos = "C:";
    for (int i = 0; i < 9; i++) {
        rel += (i ? "/" : "") + std::string("dirname") + char('0' + i);
        dos += "\\DIRNAME" + std::string(1, char('0' + i));
        mkdir_host(rel);
    }
    // Each level takes nine characters with its backslash, so seven levels make 63 after the "C:".
    // Without the first backslash 62 remain, which fits; nine levels would need 80.
    std::string seven = dos.substr(0, 2 + 9 * 7);
    EXPECT_EQ(0, dos_chdir(seven.c_str()));
    EXPECT_EQ(-1, dos_chdir(dos.c_str()));
    // The refused change must leave the earlier directory in place.
    ASSERT_EQ(0, dos_getcwd(0, cwd));
    EXPECT_EQ(seven.substr(3), cwd);

    EXPECT_EQ(-1, dos_getcwd(5, cwd));
    EXPECT_EQ(DE_BAD_DRIVE, last_error().code);
}

TEST_F(VdosTest, SelectDriveKeepsTheCurrentOneForAMissingDrive)
{
    char tmp[] = "/tmp/vdos_e_XXXXXX";
    std::string e = mkdtemp(tmp);
    pc::host::set_drive('E', e.c_str());
    // Letters count from 0 here, so 4 is E:. The result is a number of drives and not a success
    // code, which is why the current drive is asked for afterwards.
    EXPECT_EQ(26, dos_select_drive(4));
    EXPECT_EQ(4, dos_current_drive());
    dos_select_drive(7);   // H: does not exist
    EXPECT_EQ(4, dos_current_drive());
    rmdir(e.c_str());
}

TEST_F(VdosTest, FreeSpaceIsCappedInWholeClustersAndWritesComeOutShort)
{
    // The extra 100 bytes keep the cap off a cluster boundary. With clusters of 1024 bytes, for
    // example, 64 whole ones fit and 65536 bytes are reported.
    pc::host::set_free_cap('C', 65536 + 100);
    DosFreeSpace fs;
    dos_free_space(3, &fs);
    ASSERT_NE(0xFFFF, fs.sectors_per_cluster);
    uint32_t cluster = (uint32_t)fs.sectors_per_cluster * fs.bytes_per_sector;
    uint32_t bytes = fs.avail_clusters * cluster;
    EXPECT_LE(bytes, 65536u + 100);
    EXPECT_GT(bytes + cluster, 65536u + 100);

    int h = dos_create("BIG.DAT", 0);
    std::string chunk(1000, 'z');
    uint32_t written = 0;
    // 200 writes of 1000 bytes go well past the cap, so the loop is expected to end at a short
    // write. A full disk is no error: the count is smaller than asked, or 0.
    for (int i = 0; i < 200; i++) {
        int n = dos_write(h, chunk.data(), (uint16_t)chunk.size());
        ASSERT_GE(n, 0);
        written += (uint32_t)n;
        if (n < (int)chunk.size()) break;
    }
    EXPECT_EQ(bytes, written);
    dos_free_space(0, &fs);
    EXPECT_EQ(0, fs.avail_clusters);
    dos_close(h);
    // The handle is closed first, as an open file cannot be deleted. The deletion must give back
    // the same number of clusters.
    EXPECT_EQ(0, dos_delete("BIG.DAT"));
    dos_free_space(3, &fs);
    EXPECT_EQ(bytes, fs.avail_clusters * cluster);

    dos_free_space(8, &fs);
    EXPECT_EQ(0xFFFF, fs.sectors_per_cluster);
}

TEST_F(VdosTest, UncappedLargeDrivesAreClampedBelowTwoGigabytes)
{
    DosFreeSpace fs;
    dos_free_space(3, &fs);
    // Widened before multiplying, so that too large a product cannot wrap round and pass the
    // check.
    uint64_t bytes = (uint64_t)fs.avail_clusters * fs.bytes_per_sector * fs.sectors_per_cluster;
    EXPECT_LT(bytes, 1ull << 31);
    // With sectors of 512 bytes, 64 of them make a 32 KB cluster, and 65535 such clusters come to
    // 2147450880 bytes, just under the limit.
    EXPECT_LE(fs.sectors_per_cluster, 64);
}

TEST_F(VdosTest, FullPathResolvesAgainstTheCurrentDirectory)
{
    mkdir_host("out");
    char tmp[] = "/tmp/vdos_e_XXXXXX";
    std::string e = mkdtemp(tmp);
    pc::host::set_drive('E', e.c_str());
    ::mkdir((e + "/dl").c_str(), 0755);
    // Sets the current directory of E: but leaves C: the current drive, so the next call enters
    // C:\OUT. The cases need both: "e:name" starts from E:\DL and "file.txt" from C:\OUT.
    ASSERT_EQ(0, dos_chdir("E:\\DL"));
    ASSERT_EQ(0, dos_chdir("OUT"));
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"file.txt", "C:\\OUT\\FILE.TXT"},
        {"..\\x", "C:\\X"},
        {"E:\\OUT\\..\\OUT", "E:\\OUT"},
        {"e:name", "E:\\DL\\NAME"},
        {"C:\\", "C:\\"},
        {"e:", "E:\\DL"},
        {".\\.\\a\\.\\b", "C:\\OUT\\A\\B"},
    };
    char buf[80];
    // The paths need not exist: E: holds no OUT, yet its name is resolved.
    for (const Case& c : cases) EXPECT_STREQ(c.out, full_path(buf, c.in, sizeof buf)) << c.in;
    EXPECT_EQ(nullptr, full_path(buf, "Q:\\X", sizeof buf));
    // The full name takes 20 characters and a null, so a buffer of 12 gets a refusal and not a cut
    // path.
    EXPECT_EQ(nullptr, full_path(buf, "C:\\ABCDEFGH\\ABCDEFGH", 12));
    rmdir((e + "/dl").c_str());
    rmdir(e.c_str());
}

TEST_F(VdosTest, SplitPathGivesTheFourParts)
{
    // Sizes include the null: "C:" takes 3, a name of eight letters 9, and an extension with its
    // dot 5.
    char drive[3], dir[66], name[9], ext[5];
    int f = split_path("C:\\BIN\\GLEANER.EXE", drive, dir, name, ext);
    EXPECT_STREQ("C:", drive);
    EXPECT_STREQ("\\BIN\\", dir);
    EXPECT_STREQ("GLEANER", name);
    EXPECT_STREQ(".EXE", ext);
    EXPECT_EQ(SP_DRIVE | SP_DIRECTORY | SP_FILENAME | SP_EXTENSION, f);
    split_path("/usr/local/bin/gleaner", drive, dir, name, ext);
    EXPECT_STREQ("gleaner", name);
    EXPECT_STREQ("", ext);
    EXPECT_EQ(0, str_icmp("c:\\Out", "C:\\OUT"));
    EXPECT_LT(str_icmp("A", "b"), 0);
}

TEST_F(VdosTest, StartDriveComesFromTheHostWorkingDirectory)
{
    mkdir_host("work");
    mkdir_host("work/Src");
    mkdir_host("work/Not a DOS name");
    char old[4096];
    ASSERT_NE(nullptr, getcwd(old, sizeof old));
    struct Case { const char* dir; const char* cwd; };
    // A directory without an 8.3 name cannot be a DOS current directory, so the drive starts at
    // its root.
    const Case cases[] = {{"work/Src", "WORK\\SRC"}, {"work/Not a DOS name", ""}, {"", ""}};
    for (const Case& c : cases) {
        ASSERT_EQ(0, chdir(host(c.dir).c_str()));
        setenv("DOS_DRIVE_D", root.c_str(), 1);
        setenv("DOS_DRIVE_C", "", 1);
        // The reset takes up the drive settings and the working directory, so both must be in
        // place before it.
        pc::host::reset();
        char cwd[64];
        EXPECT_EQ(3, dos_current_drive()) << c.dir;
        ASSERT_EQ(0, dos_getcwd(0, cwd));
        EXPECT_STREQ(c.cwd, cwd) << c.dir;
    }
    // Environment and working directory belong to the whole process and would carry over into
    // later tests.
    unsetenv("DOS_DRIVE_D");
    unsetenv("DOS_DRIVE_C");
    ASSERT_EQ(0, chdir(old));
}

TEST_F(VdosTest, NearHeapRefusesBeyondItsLimit)
{
    pc::host::set_heap_limit(5000);
    void* a = near_alloc(4000);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(nullptr, near_alloc(2000));
    // 4000 and 1000 make exactly 5000: the limit itself may be reached, and no bookkeeping is
    // charged against it.
    void* b = near_alloc(1000);
    EXPECT_NE(nullptr, b);
    near_free(a);
    void* c = near_alloc(2000);
    EXPECT_NE(nullptr, c);
    near_free(b);
    near_free(c);
    EXPECT_EQ(0u, pc::host::heap_in_use());
}

// A limit past 4 GB (DOS_HEAP=4294967296) says as much room as it gives, not the count
// cut to 32 bits.
TEST_F(VdosTest, NearHeapRoomOfAHugeLimitIsNotCut)
{
    // Cut to 32 bits this limit would be 0. The cast comes first because an int cannot be shifted
    // by 32.
    pc::host::set_heap_limit((size_t)1 << 32);
    EXPECT_GE(near_heap_avail(), 0xFFFFu);
    void* a = near_alloc(100);
    ASSERT_NE(nullptr, a);
    EXPECT_GE(near_heap_avail(), 0xFFFFu);
    near_free(a);
}

TEST_F(VdosTest, FarHeapGivesDosMemoryBlocksFirstFit)
{
    uint32_t all = far_heap_avail();
    EXPECT_EQ(0x80000u, all);   // 512 KB, segments 2000h to 9FFFh
    // Zero stands for a refusal, also for a request of no bytes.
    EXPECT_EQ(0, far_heap_alloc(0));
    uint16_t a = far_heap_alloc(4000);     // 250 paragraphs
    uint16_t b = far_heap_alloc(17);       // 2 paragraphs
    ASSERT_NE(0, a);
    ASSERT_NE(0, b);
    // Blocks lie directly one after the other, with no paragraph between them for a header.
    EXPECT_EQ(a + 250, b);
    far_heap_free(a);
    // 1000 bytes round up to 63 paragraphs, well within the 250 that were freed.
    uint16_t c = far_heap_alloc(1000);     // fits in the hole a left
    EXPECT_EQ(a, c);
    EXPECT_EQ(0, far_heap_alloc(600000));  // more than conventional memory holds
    far_heap_free(b);
    far_heap_free(c);
    EXPECT_EQ(all, far_heap_avail());
}

// The true name (60h): DOS's own form of a name, the same for every spelling of one place,
// also through a second drive letter on the same host directory.
TEST_F(VdosTest, TrueNamesAreOneForEverySpellingOfAPlace)
{
    mkdir_host("sub");
    mkdir_host("Long-Name");
    // B:, C: and D: share one host directory and the expected names use B:, the lowest letter. E:
    // is reached through it as B:\SUB, but F: keeps its own letter, because Long-Name has no 8.3
    // form to stand in a path from the root.
    pc::host::set_drive('D', root.c_str());
    pc::host::set_drive('E', host("sub").c_str());
    pc::host::set_drive('F', host("Long-Name").c_str());
    pc::host::set_drive('B', root.c_str());
    ASSERT_EQ(0, dos_chdir("C:\\SUB"));
    // Names are cut to eight and three characters, a lone trailing dot goes, and a star becomes
    // question marks up to the end of its field: GLE* gives GLE and five of them.
    struct { const char* name; const char* truename; } cases[] = {
        {"C:\\YYY.", "B:\\YYY"},
        {"c:\\yyyyyyyyy", "B:\\YYYYYYYY"},
        {"C:\\YYY.XYZW", "B:\\YYY.XYZ"},
        {"x.txt", "B:\\SUB\\X.TXT"},
        {"..\\sub\\.\\X.TXT", "B:\\SUB\\X.TXT"},
        {"D:\\SUB\\X.TXT", "B:\\SUB\\X.TXT"},
        {"E:\\X.TXT", "B:\\SUB\\X.TXT"},
        {"E:\\", "B:\\SUB"},
        {"C:\\", "B:\\"},
        {"F:\\X.TXT", "F:\\X.TXT"},
        {"C:\\GLE*.*", "B:\\GLE?????.???"},
    };
    for (auto& c : cases) {
        char out[128];
        ASSERT_EQ(0, dos_truename(c.name, out)) << c.name;
        EXPECT_STREQ(c.truename, out) << c.name;
    }
    char out[128];
    EXPECT_EQ(-1, dos_truename("Q:\\X", out));
    EXPECT_EQ(DE_BAD_DRIVE, last_error().code);
}

// Attributes are remembered per file until its status changes: another program's change
// of the hidden bit is seen by the next search, also one that follows at once.
TEST_F(VdosTest, AnAttributeSetByAnotherProgramIsSeenAtTheNextSearch)
{
    write_host("seen.txt", "x");
    usleep(50000);   // old enough for its attribute to be remembered
    // This search lets the attribute be remembered, so the changes below meet a stored value.
    EXPECT_EQ((Names{"SEEN.TXT"}), find_all("*.TXT", 0));
    // The changes follow each other without a pause, and going back to 0 shows that clearing the
    // bit is noticed as well as setting it.
    for (unsigned char bits : {(unsigned char)DA_HIDDEN, (unsigned char)0, (unsigned char)DA_HIDDEN}) {
        set_dos_attrib("seen.txt", bits);
        EXPECT_EQ(bits ? Names{} : Names{"SEEN.TXT"}, find_all("*.TXT", 0)) << (int)bits;
    }
}
