// tests/unit/file/handles_test.cpp: the handle level on the virtual DOS.
#include "tests/unit/file/file_fixture.h"

using HandleTest = FileLayerTest;

TEST_F(HandleTest, OpenRemembersTheNameAndTheHandle)
{
    put("A.TXT", "abc");
    // A stale code is planted so that the 0 below proves a successful open clears it.
    err_info.code = 99;
    int h = fh_open("C:\\A.TXT", 0x40);
    ASSERT_GE(h, 0);
    EXPECT_STREQ(files.open_names[h], "C:\\A.TXT");
    EXPECT_EQ(files.last_handle, h);
    EXPECT_EQ(err_info.code, 0);

    EXPECT_EQ(fh_open("C:\\NONE.TXT", 0x40), -1);
    EXPECT_EQ(err_info.code, pc::DE_NOT_FOUND);
    // A failed open leaves last_handle at the last one that succeeded.
    EXPECT_EQ(files.last_handle, h);
}

TEST_F(HandleTest, OpenPassesTheSharingMode)
{
    put("A.TXT", "abc");
    // The low bits of the mode give the access (0 read, 1 write, 2 both) and the bits from 0x10 up
    // give the sharing. 0x40 denies nothing, so the second open fails only because of the first
    // one's mode.
    ASSERT_GE(fh_open("C:\\A.TXT", 0x10), 0);   // read, deny all
    EXPECT_LT(pc::dos_open("C:\\A.TXT", 0x40), 0);
    pc::DosError e;
    pc::dos_ext_error(&e);
    EXPECT_EQ(e.code, pc::DE_SHARING);

    put("B.TXT", "abc");
    ASSERT_GE(fh_open("C:\\B.TXT", 0x20), 0);   // read, deny write
    EXPECT_GE(pc::dos_open("C:\\B.TXT", 0x40), 0);
    EXPECT_LT(pc::dos_open("C:\\B.TXT", 0x41), 0);
}

TEST_F(HandleTest, CloseActsOnlyOnTheLayersOwnHandles)
{
    put("A.TXT", "abc");
    int h = fh_open("C:\\A.TXT", 0x40);
    ASSERT_GE(h, 0);
    fh_close(h);
    // An empty name marks a slot as not owned by the layer, so closing has to clear it along with
    // the DOS handle.
    EXPECT_EQ(files.open_names[h][0], '\0');
    char c;
    EXPECT_EQ(pc::dos_read(h, &c, 1), -1);

    // The number now belongs to a handle the layer did not open: a second close,
    // and closes of numbers outside the tables, leave it alone.
    int foreign = pc::dos_open("C:\\A.TXT", 0x40);
    // DOS hands out the lowest free number, so the closed one comes back. The rest of the test
    // relies on this: the same number is now in use but has no name in the table.
    ASSERT_EQ(foreign, h);
    // A close that is ignored must not touch the last error either, so 77 has to survive all five
    // calls.
    err_info = {77, 1, 2, 3};
    fh_close(h);
    fh_close(-1);
    fh_close(FH_MAX_HANDLE + 1);
    fh_close(30000);
    fh_close(0);
    EXPECT_EQ(pc::dos_read(foreign, &c, 1), 1);
    EXPECT_EQ(c, 'a');
    EXPECT_EQ(err_info.code, 77);
}

TEST_F(HandleTest, CloseAllClosesEveryLayerHandle)
{
    put("A.TXT", "abc");
    int a = fh_open("C:\\A.TXT", 0x40);
    // Both opens deny nothing, so one file can be held under two handles, each with its own table
    // entry.
    int b = fh_open("C:\\A.TXT", 0x40);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    fh_close_all();
    char c;
    EXPECT_EQ(pc::dos_read(a, &c, 1), -1);
    EXPECT_EQ(pc::dos_read(b, &c, 1), -1);
    EXPECT_EQ(files.open_names[a][0], '\0');
    EXPECT_EQ(files.open_names[b][0], '\0');

    int foreign = pc::dos_open("C:\\A.TXT", 0x40);
    ASSERT_GE(foreign, 0);
    fh_close_all();
    EXPECT_EQ(pc::dos_read(foreign, &c, 1), 1) << "a handle the layer did not open stays open";
}

TEST_F(HandleTest, DupCopiesTheName)
{
    put("A.TXT", "abc");
    int h = fh_open("C:\\A.TXT", 0x40);
    ASSERT_GE(h, 0);
    err_info.code = 99;
    int d = fh_dup(h);
    ASSERT_GE(d, 0);
    EXPECT_NE(d, h);
    EXPECT_STREQ(files.open_names[d], "C:\\A.TXT");
    EXPECT_EQ(files.last_handle, d);
    EXPECT_EQ(err_info.code, 0);

    int foreign = pc::dos_open("C:\\A.TXT", 0x40);
    ASSERT_GE(foreign, 0);
    // The duplicate gets the empty name of its source, yet last_handle still moves to it, as the
    // check at the end of this test shows.
    int fd = fh_dup(foreign);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(files.open_names[fd][0], '\0') << "a duplicate of a foreign handle is foreign";

    EXPECT_EQ(fh_dup(FH_MAX_HANDLE + 5), -1);
    EXPECT_EQ(err_info.code, pc::DE_BAD_HANDLE);
    EXPECT_EQ(files.last_handle, fd);
}

TEST_F(HandleTest, CreateReplacesTheFileAndOpensInTheGivenMode)
{
    put("OLD.TXT", "old content");
    // The old file is hidden so that the test can tell whether creating it anew also replaces its
    // attributes. The attribute argument 0 must win.
    ASSERT_EQ(pc::dos_set_attrib("C:\\OLD.TXT", pc::DA_HIDDEN), 0);
    int h = fh_create("C:\\OLD.TXT", 0x11, 0);   // write, deny all
    ASSERT_GE(h, 0);
    EXPECT_STREQ(files.open_names[h], "C:\\OLD.TXT");
    EXPECT_EQ(size_of("C:\\OLD.TXT"), 0);
    // Only these three bits are checked, since DOS may set others, such as the archive bit, on a
    // new file.
    EXPECT_EQ(fh_attributes("C:\\OLD.TXT") & (pc::DA_HIDDEN | pc::DA_SYSTEM | pc::DA_READONLY), 0);
    EXPECT_LT(pc::dos_open("C:\\OLD.TXT", 0x40), 0) << "the deny-all mode reached DOS";
    EXPECT_EQ(fh_write(h, "new", 3), 3);
    fh_close(h);
    EXPECT_EQ(get("C:\\OLD.TXT"), "new");
}

TEST_F(HandleTest, AttributesOfTheFirstMatch)
{
    put("PLAIN.TXT", "x");
    put("HID.TXT", "x");
    put("RO.TXT", "x");
    std::filesystem::create_directory(root + "/SUB");
    ASSERT_EQ(pc::dos_set_attrib("C:\\HID.TXT", pc::DA_HIDDEN), 0);
    ASSERT_EQ(pc::dos_set_attrib("C:\\RO.TXT", pc::DA_READONLY), 0);

    EXPECT_NE(fh_attributes("C:\\SUB") & pc::DA_DIR, 0);
    // 0xFF means that nothing matched. Every attribute bit is set in it, so a caller has to rule
    // it out before testing a single bit.
    EXPECT_EQ(fh_attributes("C:\\NONE.TXT"), 0xFF);
    EXPECT_NE(fh_attributes("C:\\HID.TXT") & pc::DA_HIDDEN, 0);
    EXPECT_NE(fh_attributes("C:\\RO.TXT") & pc::DA_READONLY, 0);
    EXPECT_EQ(fh_attributes("C:\\PLAIN.TXT") & (pc::DA_DIR | pc::DA_HIDDEN | pc::DA_READONLY), 0);
    // The name may hold wildcards, because the lookup is a directory search; here it finds
    // PLAIN.TXT.
    EXPECT_NE(fh_attributes("C:\\P*.TXT"), 0xFF);
}

TEST_F(HandleTest, AttributesLeaveTheTransferAreaAtTheLayersOwn)
{
    put("A.TXT", "x");
    pc::DosFindRec mine;
    pc::dos_set_dta(&mine);
    // The search moves the DOS transfer area to the layer's own record and does not put the
    // caller's back. Code in the middle of its own find must set its area again before going on.
    ASSERT_NE(fh_attributes("C:\\A.TXT"), 0xFF);
    void* now = pc::dos_get_dta();
    EXPECT_NE(now, (void*)&mine);
    EXPECT_STREQ(((pc::DosFindRec*)now)->name, "A.TXT");
}

TEST_F(HandleTest, ReadAndWriteMarkShortTransfers)
{
    put("A.TXT", "0123456789");
    int h = fh_open("C:\\A.TXT", 0x42);
    ASSERT_GE(h, 0);
    char buf[32];
    EXPECT_EQ(fh_read(h, buf, 4), 4);
    EXPECT_EQ(err_info.code, 0);
    // 4 of the 10 bytes are already read, so a request for 32 returns 6. The count is still
    // returned as a success; only err_info tells that the end was reached.
    EXPECT_EQ(fh_read(h, buf, 32), 6);
    EXPECT_EQ(err_info.code, EC_EOF);
    EXPECT_EQ(err_info.action, EA_ASK_USER);
    EXPECT_EQ(fh_read(h, buf, 0), 0);
    EXPECT_EQ(err_info.code, 0) << "nothing asked, nothing short";

    // A write of 0 bytes cuts the file where the handle stands.
    EXPECT_EQ(fh_seek(h, 3, 0), 3);
    EXPECT_EQ(fh_write(h, "", 0), 0);
    // Writing 0 bytes on request is complete, so it does not count as a short write.
    EXPECT_EQ(err_info.code, 0);
    EXPECT_EQ(get("C:\\A.TXT"), "012");

    put("EMPTY.TXT", "");
    int e = fh_open("C:\\EMPTY.TXT", 0x41);
    ASSERT_GE(e, 0);
    // With no free space, DOS reports no error but a count below the one asked for. The layer
    // turns that into EC_SHORT_WRITE and still returns the count, here 0.
    pc::host::set_free_cap('C', 0);
    EXPECT_EQ(fh_write(e, "abcdefgh", 8), 0);
    EXPECT_EQ(err_info.code, EC_SHORT_WRITE);
    EXPECT_EQ(err_info.action, EA_ASK_USER);

    // An error from DOS itself gives -1 and the DOS code, unlike the short transfers above.
    EXPECT_EQ(fh_read(FH_MAX_HANDLE + 1, buf, 1), -1);
    EXPECT_EQ(err_info.code, pc::DE_BAD_HANDLE);
}

TEST_F(HandleTest, SeekAndCommitLeaveTheLastErrorAlone)
{
    put("A.TXT", "0123456789");
    int h = fh_open("C:\\A.TXT", 0x42);
    ASSERT_GE(h, 0);
    // The last argument is the origin: 0 start, 1 current position, 2 end. From the end of 10
    // bytes, -2 lands on 8; moving 0 from the current position then just reports it.
    EXPECT_EQ(fh_seek(h, -2, 2), 8);
    EXPECT_EQ(fh_seek(h, 0, 1), 8);
    // Four different values show that neither failing call changes a field. Callers learn of the
    // failure from the -1 alone.
    err_info = {55, 1, 2, 3};
    EXPECT_EQ(fh_seek(FH_MAX_HANDLE + 1, 0, 0), -1);
    EXPECT_EQ(fh_commit(FH_MAX_HANDLE + 1), -1);
    EXPECT_EQ(err_info.code, 55);
    EXPECT_EQ(err_info.err_class, 1);
    EXPECT_EQ(err_info.action, 2);
    EXPECT_EQ(err_info.locus, 3);
}

// Commit File exists from DOS 3.30 on; a bad handle shows whether it was asked for.
TEST_F(HandleTest, CommitOnlyWhereDosHasIt)
{
    struct Case { uint8_t major, minor; int on_bad_handle; };
    // The major number has to decide first: 4.0 has the call although its minor is below 30, while
    // 3.20 does not.
    const Case cases[] = {
        {2, 11, 0}, {3, 0, 0}, {3, 20, 0}, {3, 30, -1}, {3, 31, -1}, {4, 0, -1}, {5, 0, -1},
    };
    put("A.TXT", "x");
    for (const Case& c : cases) {
        pc::host::set_version(c.major, c.minor);
        EXPECT_EQ(fh_commit(FH_MAX_HANDLE + 1), c.on_bad_handle) << (int)c.major << "." << (int)c.minor;
        int h = fh_open("C:\\A.TXT", 0x41);
        ASSERT_GE(h, 0);
        // A good handle gives 0 on every version, with or without the call, so a caller need not
        // check the version.
        EXPECT_EQ(fh_commit(h), 0);
        fh_close(h);
    }
}

// Names are kept per handle in 66 bytes for the reports; DOS gets the whole name, so every
// path DOS allows can be opened and created, and the table keeps the first 65 characters.
TEST_F(HandleTest, NamesLongerThanTheTableReachDosWhole)
{
    std::string dirs = root;
    std::string dos = "C:";
    // Each directory adds 9 characters, so "C:" and seven of them make 65. The file name with its
    // backslash adds 13, which gives the 78 checked below.
    for (int i = 0; i < 7; i++) {
        dirs += "/D123456" + std::to_string(i);
        dos += "\\D123456" + std::to_string(i);
        std::filesystem::create_directory(dirs);
    }
    std::string name = dos + "\\ABCDEFGH.TXT";
    ASSERT_EQ(name.size(), 78u);
    std::ofstream(dirs + "/ABCDEFGH.TXT") << "x";

    int h = fh_open(name.c_str(), 0x40);
    ASSERT_GE(h, 0);
    // The 65 characters kept are exactly the directory part, with the file name cut off. Such an
    // entry serves for a report but cannot be used to open the file again.
    EXPECT_EQ(std::string(files.open_names[h]), name.substr(0, FH_MAX_NAME));
    fh_close(h);

    std::string new_one = dos + "\\NEWFILE.TXT";
    h = fh_create(new_one.c_str(), 0x41, 0);
    ASSERT_GE(h, 0);
    EXPECT_TRUE(std::filesystem::exists(dirs + "/NEWFILE.TXT"));
    EXPECT_EQ(strlen(files.open_names[h]), (size_t)FH_MAX_NAME);
    fh_close(h);
}

// One row of the append test. The label also becomes part of the test's name, so it may hold only
// letters, digits and underscores.
struct AppendCase {
    const char* label;
    std::string before;     // "" with exists false: no file
    bool exists;
    std::string after;      // the file after the open and a write of "+"
};

// GoogleTest finds this by overload and prints the label in place of the struct's contents.
static void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.label; }

class AppendTest : public FileLayerTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(AppendTest, CutsTrailingEndOfFileMarks)
{
    const AppendCase& c = GetParam();
    // Without a file beforehand, the append open has to create it.
    if (c.exists) put("LOG.TXT", c.before);
    int h = fh_open_append("C:\\LOG.TXT", 0x42);
    ASSERT_GE(h, 0);
    EXPECT_STREQ(files.open_names[h], "C:\\LOG.TXT");
    // The "+" shows where the handle was left: it must directly follow the last byte kept.
    EXPECT_EQ(fh_write(h, "+", 1), 1);
    fh_close(h);
    EXPECT_EQ(get("C:\\LOG.TXT"), c.after);
}

// Builds the long runs in the cases. The literals there are split after \x1a because a hex escape
// would also take in a following b or c.
static std::string rep(char c, size_t n) { return std::string(n, c); }

// The sizes are set around blocks of 256 bytes counted from the end. In run_across_a_block_edge
// the file has 303 bytes: the last 256 are all marks, and the 47 before them end in 44 more, so
// the cut must go on into the earlier block and stop after the b.
INSTANTIATE_TEST_SUITE_P(Cases, AppendTest, ::testing::Values(
    AppendCase{"missing", "", false, "+"},
    AppendCase{"empty", "", true, "+"},
    AppendCase{"no_mark", "abc", true, "abc+"},
    AppendCase{"one_mark", "text\x1a", true, "text+"},
    // Only the trailing run of marks goes: a mark inside the text is text.
    AppendCase{"mark_inside_the_last_block", "ab\x1a" "cd\x1a", true, "ab\x1a" "cd+"},
    AppendCase{"mark_only_before_last_block", "ab\x1a" + rep('x', 256), true, "ab\x1a" + rep('x', 256) + "+"},
    AppendCase{"mark_inside_long_last_block", rep('x', 290) + "\x1a" + rep('y', 9), true,
               rep('x', 290) + "\x1a" + rep('y', 9) + "+"},
    AppendCase{"block_starting_with_mark_is_text", rep('x', 10) + "\x1a" + rep('z', 255), true,
               rep('x', 10) + "\x1a" + rep('z', 255) + "+"},
    AppendCase{"whole_block_of_marks", "hi" + rep('\x1a', 256), true, "hi+"},
    AppendCase{"two_blocks_of_marks", "hi" + rep('\x1a', 512), true, "hi+"},
    AppendCase{"run_across_a_block_edge", "a\x1a" "b" + rep('\x1a', 300), true, "a\x1a" "b+"},
    AppendCase{"all_marks", rep('\x1a', 256), true, "+"},
    AppendCase{"all_marks_over_blocks", rep('\x1a', 700), true, "+"},
    AppendCase{"short_first_block", rep('x', 44) + rep('\x1a', 256), true, rep('x', 44) + "+"},
    AppendCase{"mark_ends_short_first_block", rep('x', 43) + rep('\x1a', 257), true, rep('x', 43) + "+"}),
    [](const ::testing::TestParamInfo<AppendCase>& i) { return std::string(i.param.label); });

// Create New is the step that keeps two appenders from cutting each other's lines: it
// never touches a file that exists, whatever its case on the host.
TEST_F(FileLayerTest, CreateNewMakesOnlyMissingFiles)
{
    // The host name is in lower case and the DOS name below in upper case, so the existing file
    // must be found regardless of case.
    put("wall.dat", "first line\r\n");
    EXPECT_EQ(fh_create_new("C:\\WALL.DAT", 0x42, 0), -1);
    // This code lets a caller tell a file that is already there from other failures.
    EXPECT_EQ(err_info.code, pc::DE_FILE_EXISTS);
    EXPECT_EQ(get("C:\\WALL.DAT"), "first line\r\n");

    int h = fh_create_new("C:\\NEW.DAT", 0x22, 0);
    ASSERT_GE(h, 0);
    EXPECT_STREQ(files.open_names[h], "C:\\NEW.DAT");
    // Opened again in the caller's mode: deny-write keeps a second writer out.
    EXPECT_EQ(pc::dos_open("C:\\NEW.DAT", 0x21), -1);
    EXPECT_EQ(fh_write(h, "x", 1), 1);
    fh_close(h);
    EXPECT_EQ(get("C:\\NEW.DAT"), "x");
}
