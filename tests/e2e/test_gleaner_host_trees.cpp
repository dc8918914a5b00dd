// GLEANER on what real Linux trees hold: special files, symbolic links, huge sparse files.
#include "gleaner_run.h"
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

// A file of `size` bytes that takes no disk space.
static void sparse(const std::string& path, off_t size)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ftruncate(fd, size));
    close(fd);
}

static void unix_socket(const std::string& path)
{
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof a.sun_path);
    strcpy(a.sun_path, path.c_str());
    ASSERT_EQ(0, bind(s, (sockaddr*)&a, sizeof a));
    close(s);
}

TEST_F(GleanerTest, SpecialFilesAreNeitherListedNorOpened)
{
    drive('C');
    drive('E');
    put("C:\\GLE1.TXT", "one");
    std::string c = drives['C'];
    ASSERT_EQ(0, mkfifo((c + "/GLEFIFO.TXT").c_str(), 0644));
    unix_socket(c + "/GLESOCK.TXT");
    bool have_device = mknod((c + "/GLEZERO.TXT").c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0;
    put("C:\\SUB\\GLE2.TXT", "two");
    time_limit = 20;
    RunResult r = run({"gle*.*", "E:\\"});
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ("Copied: C:\\GLE1.TXT\t--> E:\\\nCopied: C:\\SUB\\GLE2.TXT\t--> E:\\\nNumber of Files Copied: 2\n",
              r.out);
    EXPECT_EQ("", r.err);
    EXPECT_FALSE(has("E:\\GLEFIFO.TXT"));
    if (!have_device) GTEST_LOG_(INFO) << "no character device could be made here; FIFO and socket tested";

    // A special file under the target's name is not replaced, and nothing waits on it.
    ASSERT_EQ(0, unlink(hpath("E:\\GLE1.TXT").c_str()));
    ASSERT_EQ(0, mkfifo(hpath("E:\\GLE1.TXT").c_str(), 0644));
    r = run({"gle1.txt", "E:\\"});
    EXPECT_EQ(1, r.code);
    EXPECT_EQ(" Can't open Target File for Copying, check directory name\n", r.err);
    struct stat sb;
    ASSERT_EQ(0, lstat(hpath("E:\\GLE1.TXT").c_str(), &sb));
    EXPECT_TRUE(S_ISFIFO(sb.st_mode));
}

TEST_F(GleanerTest, LinksNeverLeadOutOfTheDriveNorRoundInCircles)
{
    drive('C');
    drive('E');
    std::string outside = base + "/outside";
    ::mkdir(outside.c_str(), 0755);
    std::ofstream(outside + "/GLEOUT.TXT") << "outside";
    std::ofstream(outside + "/VICTIM.TXT") << "keep me";
    std::string c = drives['C'];
    put("C:\\SUB\\GLEREAL.TXT", "real");
    ASSERT_EQ(0, symlink(".", (c + "/LOOP1").c_str()));
    ASSERT_EQ(0, symlink("..", (c + "/SUB/LOOP2").c_str()));
    ASSERT_EQ(0, symlink(outside.c_str(), (c + "/OUTDIR").c_str()));
    ASSERT_EQ(0, symlink((outside + "/GLEOUT.TXT").c_str(), (c + "/GLEFAR.TXT").c_str()));
    ASSERT_EQ(0, symlink("SUB/GLEREAL.TXT", (c + "/GLENEAR.TXT").c_str()));
    ASSERT_EQ(0, symlink("NOWHERE.TXT", (c + "/GLEGONE.TXT").c_str()));

    // A move: the link inside the drive is gathered as its file and removed as a link.
    RunResult r = run({"/m", "gle*.*", "E:\\"});
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ("Moved: C:\\GLENEAR.TXT\t--> E:\\\nMoved: C:\\SUB\\GLEREAL.TXT\t--> E:\\\n"
              "Number of Files Moved: 2\n", r.out);
    EXPECT_EQ("outside", slurp(outside + "/GLEOUT.TXT"));
    EXPECT_EQ("real", get("E:\\GLEREAL.TXT"));
    EXPECT_EQ("real", get("E:\\GLENEAR.TXT"));
    struct stat sb;
    EXPECT_EQ(0, lstat((c + "/GLEFAR.TXT").c_str(), &sb));
    EXPECT_NE(0, lstat((c + "/GLENEAR.TXT").c_str(), &sb));

    // In the target, a link under a file's name is not written through.
    put("C:\\VICTIM.TXT", "new data");
    ASSERT_EQ(0, symlink((outside + "/VICTIM.TXT").c_str(), (drives['E'] + "/VICTIM.TXT").c_str()));
    r = run({"victim.txt", "E:\\"});
    EXPECT_EQ(1, r.code);
    EXPECT_EQ(" Can't open Target File for Copying, check directory name\n", r.err);
    EXPECT_EQ("keep me", slurp(outside + "/VICTIM.TXT"));
    // Nor is a target directory reached through a link.
    ASSERT_EQ(0, symlink(outside.c_str(), (drives['E'] + "/LINKDIR").c_str()));
    r = run({"victim.txt", "E:\\LINKDIR"});
    EXPECT_EQ(1, r.code);
    EXPECT_EQ("keep me", slurp(outside + "/VICTIM.TXT"));
}

TEST_F(GleanerTest, FilesOfFourGigabytesAndMoreAreHiddenFromDos)
{
    drive('C');
    drive('E');
    sparse(drives['C'] + "/GLEHUGE.DAT", (off_t)5 << 30);
    sparse(drives['C'] + "/GLE4G.DAT", (off_t)4 << 30);
    put("C:\\GLESMALL.DAT", "small");
    RunResult r = run({"gle*.*", "E:\\"});
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ("Copied: C:\\GLESMALL.DAT\t--> E:\\\nNumber of Files Copied: 1\n", r.out);
    EXPECT_FALSE(has("E:\\GLEHUGE.DAT"));
}

// A target file that the host makes without write permission for its owner (the run's
// umask, or the target directory's default ACL) is a read-only file to DOS: GLEANER cannot
// open it again for writing after its create, and stops as for any target it cannot open.
TEST_F(GleanerTest, ATargetTheHostMakesReadOnlyIsNotWritten)
{
    struct Case {
        const char* what;
        int umask_value;
        bool default_acl;
    };
    static const Case cases[] = {{"umask without owner write", 0277, false},
                                 {"default ACL without owner write", -1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drive('C');
        std::string out = drive('E');
        put("C:\\GLE.TXT", "data");
        child_umask = c.umask_value;
        if (c.default_acl) {
            // user::r--, group::r--, other::r--, in the kernel's form of an ACL
            struct __attribute__((packed)) Entry { uint16_t tag, perm; uint32_t id; };
            struct __attribute__((packed)) {
                uint32_t version = 2;
                Entry e[3] = {{0x01, 4, 0xFFFFFFFF}, {0x04, 4, 0xFFFFFFFF}, {0x20, 4, 0xFFFFFFFF}};
            } acl;
            ASSERT_EQ(0, setxattr(out.c_str(), "system.posix_acl_default", &acl, sizeof acl, 0));
        }
        RunResult r = run({"gle*.*", "E:\\"});
        EXPECT_EQ(1, r.code);
        EXPECT_EQ("Number of Files Copied: 0\n", r.out);
        EXPECT_EQ(" Can't open Target File for Copying, check directory name\n", r.err);
        struct stat sb;
        ASSERT_EQ(0, stat((out + "/GLE.TXT").c_str(), &sb));
        EXPECT_EQ(0, sb.st_size);
        EXPECT_EQ(0, (int)(sb.st_mode & S_IWUSR));
        (void)!system(("rm -rf '" + out + "' '" + drives['C'] + "'").c_str());
    }
}
