// Handle services of the virtual DOS: names, sharing modes, errors, deletion, faults.
#include "vdos_fixture.h"
#include <string.h>
#include <vector>
#include <sys/wait.h>
#include <fcntl.h>
#include "pc/bios.h"

using namespace pc;

TEST_F(VdosTest, NamesAreCaseInsensitiveAndOnly83NamesAreVisible)
{
    mkdir_host("Sub");
    write_host("Sub/ReadMe.txt", "hello");
    write_host("Sub/longfilename.text", "x");
    char buf[16] = {};
    int h = dos_open("c:\\SUB\\readme.TXT", 0x40);
    ASSERT_GE(h, 5);
    EXPECT_EQ(5, dos_read(h, buf, sizeof buf));
    EXPECT_STREQ("hello", buf);
    EXPECT_EQ(0, dos_close(h));
    // A host name that is no 8.3 name cannot be reached; DOS cuts the asked name instead.
    EXPECT_EQ(-1, dos_open("C:\\SUB\\LONGFILENAME.TEXT", 0));
    EXPECT_EQ(DE_NOT_FOUND, last_error().code);
    EXPECT_EQ(-1, dos_open("C:\\NOWHERE\\X.TXT", 0));
    EXPECT_EQ(DE_PATH_NOT_FOUND, last_error().code);
    EXPECT_EQ(-1, dos_open("Q:\\X.TXT", 0));
    EXPECT_EQ(DE_BAD_DRIVE, last_error().code);
}

TEST_F(VdosTest, CreateMakesUpperCaseNameAndTruncatesExisting)
{
    int h = dos_create("c:\\new.dat", 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(3, dos_write(h, "abc", 3));
    dos_close(h);
    EXPECT_EQ("abc", read_host("NEW.DAT"));
    write_host("old.txt", "a long old text");
    h = dos_create("OLD.TXT", 0);
    ASSERT_GE(h, 0);
    dos_close(h);
    EXPECT_EQ("", read_host("old.txt"));
    EXPECT_FALSE(exists_host("OLD.TXT"));
}

TEST_F(VdosTest, ExtendedErrorsCarryDosClassActionAndLocus)
{
    struct Case { const char* what; int (*call)(); uint16_t code; uint8_t cls, action, locus; };
    write_host("A.TXT", "x");
    int h = dos_open("A.TXT", 0x12);   // write, deny all
    ASSERT_GE(h, 0);
    const Case cases[] = {
        {"missing file", [] { return dos_open("MISSING.TXT", 0); }, 2, 8, 3, 2},
        {"missing path", [] { return dos_open("NO\\A.TXT", 0); }, 3, 8, 3, 2},
        {"sharing violation", [] { return dos_open("A.TXT", 0x40); }, 32, 10, 2, 2},
        {"bad handle", [] { return dos_read(19, nullptr, 1); }, 6, 7, 4, 1},
        {"bad access code", [] { return dos_open("A.TXT", 0x03); }, 12, 7, 4, 1},
        {"directory opened", [] { return dos_open("C:\\", 0); }, 5, 3, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(-1, c.call());
        DosError e = last_error();
        EXPECT_EQ(c.code, e.code);
        EXPECT_EQ(c.cls, e.err_class);
        EXPECT_EQ(c.action, e.action);
        EXPECT_EQ(c.locus, e.locus);
    }
    dos_close(h);
}

// First open's mode, second open's mode, whether the second succeeds.
struct ShareCase { uint8_t first, second; bool ok; };
class VdosShare : public VdosTest, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(VdosShare, SharingModesFollowShare)
{
    write_host("S.DAT", "data");
    ShareCase c = GetParam();
    int a = dos_open("S.DAT", c.first);
    ASSERT_GE(a, 0);
    int b = dos_open("S.DAT", c.second);
    if (c.ok) {
        EXPECT_GE(b, 0);
    } else {
        EXPECT_EQ(-1, b);
        EXPECT_EQ(DE_SHARING, last_error().code);
    }
    if (b >= 0) dos_close(b);
    dos_close(a);
    // Once the first handle is closed the second mode always gets in.
    b = dos_open("S.DAT", c.second);
    EXPECT_GE(b, 0);
    dos_close(b);
}

INSTANTIATE_TEST_SUITE_P(Modes, VdosShare, ::testing::Values(
    ShareCase{0x40, 0x40, true},    // deny none, read + deny none, read
    ShareCase{0x41, 0x42, true},    // deny none writers
    ShareCase{0x20, 0x40, true},    // deny write reader + deny none reader
    ShareCase{0x20, 0x41, false},   // deny write + a writer
    ShareCase{0x41, 0x20, false},   // a writer + deny write
    ShareCase{0x10, 0x40, false},   // deny all
    ShareCase{0x30, 0x40, false},   // deny read + a reader
    ShareCase{0x30, 0x41, true},    // deny read + a writer
    ShareCase{0x00, 0x02, true},    // compatibility with compatibility
    ShareCase{0x40, 0x01, false},   // deny none + compatibility (create of a copy's source)
    ShareCase{0x01, 0x40, false}));

TEST_F(VdosTest, CreateOfAnOpenSourceIsRefusedNotTruncated)
{
    write_host("SRC.TXT", "precious");
    int src = dos_open("C:\\SRC.TXT", 0x40);
    ASSERT_GE(src, 0);
    EXPECT_EQ(-1, dos_create("C:\\.\\src.txt", 0));
    EXPECT_EQ(DE_SHARING, last_error().code);
    dos_close(src);
    EXPECT_EQ("precious", read_host("SRC.TXT"));
}

TEST_F(VdosTest, ReadOnlyFilesRefuseWritingAndDeletion)
{
    write_host("RO.TXT", "x");
    chmod(host("RO.TXT").c_str(), 0444);
    EXPECT_EQ(-1, dos_open("RO.TXT", 0x01));
    EXPECT_EQ(DE_ACCESS_DENIED, last_error().code);
    EXPECT_EQ(-1, dos_delete("RO.TXT"));
    EXPECT_EQ(DE_ACCESS_DENIED, last_error().code);
    EXPECT_TRUE(exists_host("RO.TXT"));
    EXPECT_EQ(DA_READONLY, dos_get_attrib("RO.TXT"));
    write_host("RW.TXT", "x");
    EXPECT_EQ(0, dos_delete("rw.txt"));
    EXPECT_FALSE(exists_host("RW.TXT"));
    EXPECT_EQ(-1, dos_delete("rw.txt"));
    EXPECT_EQ(DE_NOT_FOUND, last_error().code);
}

TEST_F(VdosTest, TwentyHandlesThenTooManyOpenFiles)
{
    write_host("F.TXT", "x");
    std::vector<int> hs;
    for (int i = 5; i < 20; i++) {
        int h = dos_open("F.TXT", 0x40);
        ASSERT_EQ(i, h);
        hs.push_back(h);
    }
    EXPECT_EQ(-1, dos_open("F.TXT", 0x40));
    DosError e = last_error();
    EXPECT_EQ(DE_TOO_MANY_OPEN, e.code);
    EXPECT_EQ(1, e.err_class);
    for (int h : hs) dos_close(h);
    EXPECT_EQ(-1, dos_close(hs[0]));
    EXPECT_EQ(DE_BAD_HANDLE, last_error().code);
}

TEST_F(VdosTest, DupSharesTheFilePointer)
{
    write_host("D.TXT", "abcdef");
    int a = dos_open("D.TXT", 0x42);
    int b = dos_dup(a);
    ASSERT_GE(b, 0);
    char c[3] = {};
    EXPECT_EQ(2, dos_read(a, c, 2));
    EXPECT_EQ(2, dos_seek(b, 0, 1));
    EXPECT_EQ(6, dos_seek(b, 0, 2));
    dos_close(a);
    EXPECT_EQ(0, dos_seek(b, 0, 0));
    EXPECT_EQ(2, dos_read(b, c, 2));
    EXPECT_STREQ("ab", c);
    dos_close(b);
}

TEST_F(VdosTest, WriteOfZeroBytesCutsTheFile)
{
    write_host("T.TXT", "0123456789");
    int h = dos_open("T.TXT", 0x02);
    EXPECT_EQ(4, dos_seek(h, 4, 0));
    EXPECT_EQ(0, dos_write(h, "", 0));
    dos_close(h);
    EXPECT_EQ("0123", read_host("T.TXT"));
}

TEST_F(VdosTest, SharingFaultFailsTheGivenNumberOfOpens)
{
    write_host("LOCKED.DAT", "x");
    pc::host::fault_share("LOCKED.DAT", 2);
    EXPECT_EQ(-1, dos_open("C:\\LOCKED.DAT", 0x40));
    EXPECT_EQ(DE_SHARING, last_error().code);
    EXPECT_EQ(-1, dos_open("locked.dat", 0x40));
    int h = dos_open("LOCKED.DAT", 0x40);
    EXPECT_GE(h, 0);
    dos_close(h);
}

TEST_F(VdosTest, ReadAndWriteFaultsHitTransfersPastTheirOffset)
{
    write_host("R.DAT", std::string(300, 'r'));
    pc::host::fault_read("C:\\R.DAT", 200, 1);
    int h = dos_open("R.DAT", 0x40);
    char buf[300];
    EXPECT_EQ(100, dos_read(h, buf, 100));
    EXPECT_EQ(-1, dos_read(h, buf, 200));
    EXPECT_EQ(DE_FAIL_INT24, last_error().code);
    EXPECT_EQ(200, dos_read(h, buf, 200));   // the fault was for one transfer only
    dos_close(h);

    pc::host::fault_write("W.DAT", 10, -1);
    h = dos_create("W.DAT", 0);
    EXPECT_EQ(10, dos_write(h, "0123456789", 10));
    EXPECT_EQ(-1, dos_write(h, "x", 1));
    EXPECT_EQ(-1, dos_write(h, "x", 1));
    dos_close(h);
}

TEST_F(VdosTest, DriveNotReadyFailsThroughTheCriticalErrorPath)
{
    write_host("A.TXT", "x");
    pc::host::fault_not_ready('C', 1);
    EXPECT_EQ(-1, dos_open("A.TXT", 0x40));
    EXPECT_EQ(DE_FAIL_INT24, last_error().code);
    int h = dos_open("A.TXT", 0x40);
    EXPECT_GE(h, 0);
    dos_close(h);
}

TEST_F(VdosTest, FaultListsParseAndRejectNonsense)
{
    EXPECT_TRUE(pc::host::parse_faults(pc::host::FAULT_SHARE, "C:\\A.TXT*3;B.TXT"));
    EXPECT_TRUE(pc::host::parse_faults(pc::host::FAULT_READ, "X.DAT@1024*2"));
    EXPECT_TRUE(pc::host::parse_faults(pc::host::FAULT_NOTREADY, "E:*5"));
    EXPECT_FALSE(pc::host::parse_faults(pc::host::FAULT_READ, "X.DAT@abc"));
    EXPECT_FALSE(pc::host::parse_faults(pc::host::FAULT_NOTREADY, "EE"));
    EXPECT_FALSE(pc::host::parse_faults(pc::host::FAULT_SHARE, "*3"));
}

// Another process holds the file open with deny-write: this one may read it but not write,
// create or delete it, until that process has closed it.
TEST_F(VdosTest, SharingModesHoldAcrossProcesses)
{
    write_host("NODE.DAT", "shared");
    int ready[2], done[2];
    ASSERT_EQ(0, pipe(ready));
    ASSERT_EQ(0, pipe(done));
    pid_t child = fork();
    if (child == 0) {
        pc::host::reset_empty();
        pc::host::set_drive('C', root.c_str());
        int h = dos_open("C:\\NODE.DAT", 0x20);
        char c = h >= 0 ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(1, read(ready[0], &c, 1));
    ASSERT_EQ('y', c);
    EXPECT_EQ(-1, dos_open("NODE.DAT", 0x41));
    EXPECT_EQ(DE_SHARING, last_error().code);
    EXPECT_EQ(-1, dos_open("NODE.DAT", 0x02));
    EXPECT_EQ(-1, dos_create("NODE.DAT", 0));
    EXPECT_EQ(-1, dos_delete("NODE.DAT"));
    EXPECT_EQ(DE_SHARING, last_error().code);
    int h = dos_open("NODE.DAT", 0x40);
    EXPECT_GE(h, 0);
    (void)!write(done[1], "x", 1);
    waitpid(child, nullptr, 0);
    int w = dos_open("NODE.DAT", 0x41);
    EXPECT_GE(w, 0);
    dos_close(w);
    dos_close(h);
    EXPECT_EQ("shared", read_host("NODE.DAT"));
}

// Closing one handle drops every host lock of the process on the file; what the other
// handles hold must be set again, or another process could write the file.
TEST_F(VdosTest, ClosingOneHandleKeepsWhatTheOthersHoldAcrossProcesses)
{
    write_host("NODE.DAT", "shared");
    int h = dos_open("NODE.DAT", 0x20);
    int h2 = dos_open("NODE.DAT", 0x20);
    ASSERT_GE(h2, 0);
    dos_close(h2);
    pid_t child = fork();
    if (child == 0) {
        pc::host::reset_empty();
        pc::host::set_drive('C', root.c_str());
        bool refused = dos_open("C:\\NODE.DAT", 0x41) == -1 && last_error().code == DE_SHARING;
        bool reads = dos_open("C:\\NODE.DAT", 0x40) >= 0;
        _exit(refused && reads ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    dos_close(h);
}

TEST_F(VdosTest, FilesSettingLimitsTheSystemFileTable)
{
    write_host("F.TXT", "x");
    pc::host::set_files(5);   // three for the standard handles, two for files
    int a = dos_open("F.TXT", 0x40);
    int b = dos_open("F.TXT", 0x40);
    ASSERT_GE(b, 0);
    EXPECT_EQ(-1, dos_open("F.TXT", 0x40));
    EXPECT_EQ(DE_TOO_MANY_OPEN, last_error().code);
    EXPECT_EQ(-1, dos_create("G.TXT", 0));
    EXPECT_EQ(DE_TOO_MANY_OPEN, last_error().code);
    int c = dos_dup(a);   // a duplicate shares its file's entry
    EXPECT_GE(c, 0);
    dos_close(b);
    int d = dos_open("F.TXT", 0x40);
    EXPECT_GE(d, 0);
    for (int h : {a, c, d}) dos_close(h);
}

// Starts `nodes` processes at once, each a node of a board on the same drive, and lets each
// try `attempt` (`tries` times, as the file layer retries a sharing violation) and keep what
// it got until all have tried. Returns how many held a handle at once.
static int race(const std::string& root, int nodes, int (*attempt)(), int tries = 20)
{
    int start[2], report[2], done[2];
    if (pipe(start) || pipe(report) || pipe(done)) return -1;
    std::vector<pid_t> kids;
    for (int n = 0; n < nodes; n++) {
        pid_t pid = fork();
        if (pid == 0) {
            close(start[1]);
            close(done[1]);
            pc::host::reset_empty();
            pc::host::set_drive('C', root.c_str());
            char c;
            (void)!read(start[0], &c, 1);   // the parent closes the pipe: all go at once
            int h = -1;
            for (int t = 0; t < tries && h < 0; t++) {
                h = attempt();
                if (h < 0) usleep(1000);
            }
            c = h >= 0 ? 'y' : 'n';
            (void)!write(report[1], &c, 1);
            (void)!read(done[0], &c, 1);
            _exit(0);
        }
        kids.push_back(pid);
    }
    close(start[0]);
    close(start[1]);
    int held = 0;
    for (int n = 0; n < nodes; n++) {
        char c = 'n';
        if (read(report[0], &c, 1) == 1 && c == 'y') held++;
    }
    close(done[1]);
    for (pid_t pid : kids) waitpid(pid, nullptr, 0);
    close(report[0]);
    close(report[1]);
    close(done[0]);
    return held;
}

// The check of the other nodes' handles and the taking of this node's locks are one step:
// of several nodes that want a file no two may hold it at once, also when it is made now.
TEST_F(VdosTest, NodesRacingForAFileNeverHoldItTogether)
{
    struct Case {
        const char* what;
        bool exists;
        int (*attempt)();
    };
    static const Case cases[] = {
        {"deny-write writers on a file", true, [] { return dos_open("C:\\RACE.DAT", 0x22); }},
        {"creates of a new file", false, [] { return dos_create("C:\\RACE.DAT", 0); }},
        {"create new, else open deny-all", false, [] {
             int h = dos_create_new("C:\\RACE.DAT", 0);
             return h >= 0 || last_error().code != DE_FILE_EXISTS ? h : dos_open("C:\\RACE.DAT", 0x12);
         }},
    };
    for (const Case& c : cases) {
        for (int round = 0; round < 8; round++) {
            SCOPED_TRACE(std::string(c.what) + ", round " + std::to_string(round));
            unlink(host("RACE.DAT").c_str());
            if (c.exists) write_host("RACE.DAT", "data");
            EXPECT_EQ(1, race(root, 6, c.attempt));
        }
    }
}

// Nodes that want a file at the same moment wake together (on one tick of the clock) and
// retry together: if each could refuse every other's claim, none would ever get the file.
// One attempt each, all at once: one of them always holds it.
TEST_F(VdosTest, NodesRacingForAFileNeverAllRefuseEachOther)
{
    int empty_rounds = 0;
    for (int round = 0; round < 400; round++) {
        unlink(host("RACE.DAT").c_str());
        write_host("RACE.DAT", "data");
        int held = race(root, 8, [] { return dos_open("C:\\RACE.DAT", 0x22); }, 1);
        ASSERT_LE(held, 1) << "round " << round;
        if (held == 0) empty_rounds++;
    }
    EXPECT_EQ(0, empty_rounds);
}

// A create's handle is closed and the file opened again at once: the locks of the closed
// handle reach no further than that next open. Any other next call, an open of another
// file, a failed open or an idle wait gives the file free to other processes, and a reopen
// in a sharing mode leaves it to them as that mode allows.
TEST_F(VdosTest, ACreatesClosedHandleHoldsTheFileNoLongerThanTheNextCall)
{
    write_host("OTHER.DAT", "x");
    auto other_opens = [this](uint8_t mode) {
        pid_t child = fork();
        if (child == 0) {
            pc::host::reset_empty();
            pc::host::set_drive('C', root.c_str());
            _exit(dos_open("C:\\NEW.DAT", mode) >= 0 ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    struct Case {
        const char* next_call;
        int (*call)();
        bool gives_handle;
        uint8_t others_mode;
    };
    static const Case cases[] = {
        {"attribute of the file", [] { return dos_get_attrib("NEW.DAT"); }, false, 0x12},
        {"open of another file", [] { return dos_open("OTHER.DAT", 0x40); }, true, 0x12},
        {"failed open", [] { return dos_open("NONE.DAT", 0x40); }, false, 0x12},
        {"idle wait", [] { pc::idle(); return 0; }, false, 0x12},
        {"reopen deny-none", [] { return dos_open("NEW.DAT", 0x40); }, true, 0x42},
        {"reopen deny-write", [] { return dos_open("NEW.DAT", 0x20); }, true, 0x40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next_call);
        int h = dos_create("NEW.DAT", 0);
        ASSERT_GE(h, 0);
        ASSERT_EQ(0, dos_close(h));
        int r = c.call();
        EXPECT_TRUE(other_opens(c.others_mode));
        if (c.gives_handle) {
            ASSERT_GE(r, 0);
            dos_close(r);
        }
    }
    // A reopen for writing in compatibility mode keeps the file from every other process.
    int h = dos_create("NEW.DAT", 0);
    ASSERT_EQ(0, dos_close(h));
    int w = dos_open("NEW.DAT", 0x01);
    ASSERT_GE(w, 0);
    EXPECT_FALSE(other_opens(0x40));
    dos_close(w);
    EXPECT_TRUE(other_opens(0x12));
}

// The open that follows a create's close with no other call in between is served by the
// file the create made, read-only or not, as if it had come at once: a replacement or
// removal of the name by another program in that moment comes after it. After any other
// call the open looks at the name again and finds what another program left there.
TEST_F(VdosTest, TheOpenRightAfterACreatesCloseGetsTheFileTheCreateMade)
{
    struct Case {
        const char* what;
        bool call_between;
        bool replaced;             // else removed
        int handle_reads;          // bytes the reopened handle reads, or -1: no handle (not found)
    };
    static const Case cases[] = {
        {"replaced, nothing between", false, true, 0},
        {"removed, nothing between", false, false, 0},
        {"replaced, a call between", true, true, 5},
        {"removed, a call between", true, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_host("OTHER.DAT", "x");
        int h = dos_create("NEW.DAT", 0);
        ASSERT_GE(h, 0);
        ASSERT_EQ(0, dos_close(h));
        if (c.replaced) {
            write_host("NEXT.TMP", "other");
            ASSERT_EQ(0, rename(host("NEXT.TMP").c_str(), host("NEW.DAT").c_str()));
        } else {
            ASSERT_EQ(0, unlink(host("NEW.DAT").c_str()));
        }
        if (c.call_between) {
            EXPECT_GE(dos_get_attrib("OTHER.DAT"), 0);
        }
        int r = dos_open("NEW.DAT", 0x02);
        if (c.handle_reads < 0) {
            EXPECT_EQ(-1, r);
            EXPECT_EQ(2, last_error().code);
        } else {
            ASSERT_GE(r, 0);
            char buf[16];
            EXPECT_EQ(c.handle_reads, dos_read(r, buf, sizeof buf));
            EXPECT_EQ(0, dos_close(r));
        }
        unlink(host("NEW.DAT").c_str());
    }
    // A file created read-only opens again for reading only.
    int h = dos_create("RO.DAT", pc::DA_READONLY);
    ASSERT_GE(h, 0);
    ASSERT_EQ(0, dos_close(h));
    EXPECT_EQ(-1, dos_open("RO.DAT", 0x01));
    EXPECT_EQ(5, last_error().code);
    int r = dos_open("RO.DAT", 0x00);
    EXPECT_GE(r, 0);
    dos_close(r);
}

// A handle on a file this process has just made is still compared with every other open
// and delete here: a second open that its mode refuses, and a delete while it is open, are
// refused, whether the made file's handle is the create's or the open right after it.
TEST_F(VdosTest, AFileJustMadeIsKnownToLaterOpensAndDeletes)
{
    struct Case {
        const char* what;
        bool reopened;
    };
    static const Case cases[] = {{"the create's handle", false}, {"the open after the create", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int h = dos_create("MADE.DAT", 0);
        ASSERT_GE(h, 0);
        if (c.reopened) {
            ASSERT_EQ(0, dos_close(h));
            h = dos_open("MADE.DAT", 0x02);
            ASSERT_GE(h, 0);
        }
        EXPECT_EQ(-1, dos_open("MADE.DAT", 0x40));
        EXPECT_EQ(32, last_error().code);
        EXPECT_EQ(-1, dos_delete("MADE.DAT"));
        EXPECT_EQ(32, last_error().code);
        // Another handle of the same mode is the same file too: both write into it.
        int second = dos_open("MADE.DAT", 0x02);
        ASSERT_GE(second, 0);
        EXPECT_EQ(2, dos_write(h, "ab", 2));
        EXPECT_EQ(2, dos_seek(second, 0, 2));
        EXPECT_EQ(0, dos_close(second));
        EXPECT_EQ(0, dos_close(h));
        EXPECT_EQ("ab", read_host("MADE.DAT"));
        EXPECT_EQ(0, dos_delete("MADE.DAT"));
    }
}

// A create of a name that another program makes at the same moment replaces that file or
// is replaced by it: what stands under the name afterwards is one of the two whole, never
// the create's bytes over the start of the other file.
TEST_F(VdosTest, ACreateRacingAnotherProgramsFileNeverWritesIntoIt)
{
    const std::string other(64, 'x');
    pid_t child = fork();
    if (child == 0) {
        std::string tmp = host("OTHER.TMP"), name = host("RACE.DAT");
        // The other file stays a while, so that what the create left is seen.
        for (int n = 0;; n++) {
            std::ofstream(tmp, std::ios::binary) << other;
            unlink(name.c_str());
            usleep(n % 40);
            rename(tmp.c_str(), name.c_str());
            usleep(300);
        }
    }
    int mixed = 0;
    for (int i = 0; i < 3000; i++) {
        int h = dos_create("RACE.DAT", 0);
        if (h < 0) continue;
        dos_write(h, "ab", 2);
        dos_close(h);
        std::string now = read_host("RACE.DAT");
        if (now != "ab" && now != other && !now.empty()) mixed++;
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(0, mixed);
}
