// GLEANER when the world moves under it: writers on a moved source, runs stopped by
// signals, memory that runs out, long paths, sizes beyond 2 GB.
#include "gleaner_run.h"
#include <poll.h>
#include <pty.h>
#include <signal.h>

static void sparse(const std::string& path, off_t size)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ftruncate(fd, size));
    close(fd);
}

static off_t size_of(const std::string& path)
{
    struct stat sb;
    return stat(path.c_str(), &sb) == 0 ? sb.st_size : -1;
}

// Another program changes the source while it is being moved: the source is not the file
// that was copied any more, so it stays, and the run says so and ends with code 1.
TEST_F(GleanerTest, AMoveKeepsASourceThatChangedDuringTheCopy)
{
    enum { APPEND, RENAME_OVER, REWRITE };
    for (int how : {APPEND, RENAME_OVER, REWRITE}) {
        SCOPED_TRACE(how);
        drives.clear();
        drive('C');
        drive('E');
        const off_t big = (off_t)96 << 20;
        sparse(hpath("C:\\GLEBIG.DAT"), big);
        put("C:\\OTHER.NEW", "the new file");
        pid_t run_pid = start({"/m", "gle*.*", "E:\\"});
        pid_t writer = fork();
        if (writer == 0) {
            // As soon as the copy has begun.
            if (!wait_for_file(hpath("E:\\GLEBIG.DAT"))) _exit(2);
            if (how == APPEND) {
                int fd = open(hpath("C:\\GLEBIG.DAT").c_str(), O_WRONLY | O_APPEND);
                _exit(fd >= 0 && write(fd, "record\n", 7) == 7 ? 0 : 3);
            }
            if (how == RENAME_OVER) _exit(rename(hpath("C:\\OTHER.NEW").c_str(), hpath("C:\\GLEBIG.DAT").c_str()));
            int fd = open(hpath("C:\\GLEBIG.DAT").c_str(), O_WRONLY);
            _exit(fd >= 0 && pwrite(fd, "x", 1, 0) == 1 ? 0 : 3);
        }
        int status = 0;
        waitpid(writer, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        RunResult r = finish(run_pid);
        EXPECT_EQ(1, r.code);
        EXPECT_EQ(" Source File changed while moving, copied but not moved: C:\\GLEBIG.DAT\n", r.err);
        EXPECT_EQ("Copied: C:\\GLEBIG.DAT\t--> E:\\\nNumber of Files Moved: 0\n", r.out);
        off_t want = how == APPEND ? big + 7 : how == RENAME_OVER ? 12 : big;
        EXPECT_EQ(want, size_of(hpath("C:\\GLEBIG.DAT")));
        if (how == RENAME_OVER) {
            EXPECT_EQ("the new file", get("C:\\GLEBIG.DAT"));
        }
        std::string cmd = "rm -rf '" + base + "'/drive_*";
        ASSERT_EQ(0, system(cmd.c_str()));
    }
}

// A signal in the middle of a copy: the cut copy is removed, the source of a move stays,
// the run ends with code 1 and the count line, and the lines printed before are all there.
TEST_F(GleanerTest, ASignalDuringACopyRemovesTheCutTarget)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        drives.clear();
        drive('C');
        drive('E');
        const off_t big = (off_t)1536 << 20;
        put("C:\\A.TXT", "first");
        sparse(hpath("C:\\GLEBIG.DAT"), big);
        pid_t pid = start({"/m", "*.*", "E:\\"});
        ASSERT_TRUE(wait_for_file(hpath("E:\\GLEBIG.DAT")));
        kill(pid, sig);
        RunResult r = finish(pid);
        EXPECT_EQ(1, r.code);
        EXPECT_EQ("Moved: C:\\A.TXT\t--> E:\\\nNumber of Files Moved: 1\n", r.out);
        EXPECT_FALSE(has("E:\\GLEBIG.DAT"));
        EXPECT_EQ(big, size_of(hpath("C:\\GLEBIG.DAT")));
        EXPECT_EQ("first", get("E:\\A.TXT"));
        std::string cmd = "rm -rf '" + base + "'/drive_*";
        ASSERT_EQ(0, system(cmd.c_str()));
    }
}

// The sysop's hang-up key (F2 on the sysop console) in the file error handler's wait, in the
// middle of a move: the door end ends the run with code 1 and its reason, the cut target is
// removed and the source stays.
TEST_F(GleanerTest, TheSysopsKeyInAnErrorWaitRemovesTheCutTarget)
{
    drive('C');
    drive('E');
    put("C:\\GLE1.TXT", std::string(65536, 'x'));
    env["DOS_CONSOLE"] = "1";
    env["DOS_FAULT_READ"] = "GLE1.TXT@40000";
    time_limit = 30;
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) exec_gleaner({"/m", "gle*.*", "E:\\"}, "", -1);
    // Once the target is being written the read fault has its retries waiting: F2 then.
    bool typed = false;
    int status = 0;
    for (int i = 0; i < 3000; i++) {
        struct pollfd p = {master, POLLIN, 0};
        char buf[4096];
        if (poll(&p, 1, 10) > 0 && read(master, buf, sizeof buf) <= 0) break;   // the screen, drained
        if (!typed && has("E:\\GLE1.TXT")) typed = write(master, "\033OQ", 3) == 3;
        if (waitpid(pid, &status, WNOHANG) == pid) { pid = 0; break; }
    }
    if (pid) waitpid(pid, &status, 0);
    close(master);
    EXPECT_TRUE(typed);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(" Run ended by the sysop's key\n", slurp(base + "/.stderr"));
    EXPECT_EQ("Number of Files Moved: 0\n", slurp(base + "/.stdout"));
    EXPECT_FALSE(has("E:\\GLE1.TXT"));
    EXPECT_EQ(std::string(65536, 'x'), get("C:\\GLE1.TXT"));
}

// Standard output to a pipe: each line arrives when it is printed, so even a run killed
// outright has told what it copied.
TEST_F(GleanerTest, EachLineReachesAPipeWhenItIsPrinted)
{
    drive('C');
    drive('E');
    put("C:\\A1.TXT", "one");
    put("C:\\A2.TXT", "two");
    sparse(hpath("C:\\GLEBIG.DAT"), (off_t)1536 << 20);
    int p[2];
    ASSERT_EQ(0, pipe(p));
    pid_t pid = start({"*.*", "E:\\"}, "", p[1]);
    close(p[1]);
    ASSERT_TRUE(wait_for_file(hpath("E:\\GLEBIG.DAT")));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) out.append(buf, (size_t)n);
    close(p[0]);
    EXPECT_EQ("Copied: C:\\A1.TXT\t--> E:\\\nCopied: C:\\A2.TXT\t--> E:\\\n", out);
}

// The target made, but no buffer to be had for it: no empty file stays under its name.
TEST_F(GleanerTest, ATargetWithoutABufferIsRemoved)
{
    drive('C');
    drive('E');
    put("C:\\GLE1.TXT", "one");
    env["DOS_HEAP"] = "2100";
    RunResult r = run({"/m", "gle*.*", "E:\\"});
    EXPECT_EQ(1, r.code);
    EXPECT_EQ(" Can't open Target File for Moving, check directory name\n", r.err);
    EXPECT_EQ("Number of Files Moved: 0\n", r.out);
    EXPECT_FALSE(has("E:\\GLE1.TXT"));
    EXPECT_EQ("one", get("C:\\GLE1.TXT"));
}

// Every path DOS allows works: a source 71 characters long, a target of 54 whose file
// names are longer than the file layer's table of names.
TEST_F(GleanerTest, PathsAsLongAsDosAllowsAreCopied)
{
    drive('C');
    drive('E');
    std::string src = "C:\\SRCDIR01\\SRCDIR02\\SRCDIR03\\SRCDIR04\\SRCDIR05\\SRCDIR06\\S\\GLE12345.TXT";
    std::string target = "E:\\TGTDIR01\\TGTDIR02\\TGTDIR03\\TGTDIR04\\TGTDIR05\\TGTDIR";
    ASSERT_EQ(71u, src.size());
    ASSERT_EQ(54u, target.size());
    put(src, "deep");
    put(target + "\\KEEP", "");
    RunResult r = run({"gle*.*", target});
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ("Copied: " + src + "\t--> " + target + "\nNumber of Files Copied: 1\n", r.out);
    EXPECT_EQ("deep", get(target + "\\GLE12345.TXT"));
}

// Sizes beyond 2 GB are unsigned: a 3 GB file does not fit a budget of a megabyte.
TEST_F(GleanerTest, AFileBeyondTwoGigabytesDoesNotSlipPastTheBudget)
{
    drive('C');
    drive('E');
    env["DOS_FREE_E"] = "1000000";
    env["DOS_CLUSTER_E"] = "512";
    put("C:\\A.DAT", "12345");
    sparse(hpath("C:\\GLE3G.DAT"), (off_t)3 << 30);
    RunResult r = run({"*.DAT", "E:\\"});
    EXPECT_EQ(1, r.code);
    EXPECT_EQ("Terminating, File Size: 3221225472\tSpace Free, Target Drive: 999931\n", r.err);
    EXPECT_EQ("Copied: C:\\A.DAT\t--> E:\\\nNumber of Files Copied: 1\n", r.out);
    EXPECT_FALSE(has("E:\\GLE3G.DAT"));
}
