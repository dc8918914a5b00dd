// GLEANER's sweep: drive and walk order, the budget, copies, moves and their failures.
#include "gleaner_run.h"
#include <set>

// Runs the program on DOS drives that are directories of the host, and checks which files it
// copies or moves, what it prints and how it ends. A test first makes its drives and files, then
// sets the simulated conditions in env, such as free space or faults, and calls run() last, since
// the run works on what is there at that moment. Results are compared as whole texts, so the order
// of the lines counts too. Where the current drive and directories matter, DOS_STATE_OUT names a
// file for the run to write, and state_of() reads it back afterwards.
static std::string state_of(const std::string& file) { return slurp(file); }

// A directory's own files come before its subdirectories, and a subtree is finished before its
// neighbour: SUB, then SUB\DEEP, then ZZZ. Names are reported in upper case whatever their
// spelling on the host.
TEST_F(GleanerTest, CopiesFromEveryDriveInWalkOrderAndSkipsTheTargetsOwnFiles)
{
    drive('C');
    drive('D');
    drive('E');
    put("C:\\gle1.txt", "one");
    put("C:\\OTHER.TXT", "no");
    put("C:\\Sub\\GLE2.TXT", "two");
    put("C:\\Sub\\Deep\\GLE3.TXT", "three");
    put("C:\\ZZZ\\GLE4.TXT", "four");
    put("D:\\GLEX.DAT", "dx");
    // This file matches the pattern but lies in the target, so it is missing from the count of 5;
    // it also makes the target directory exist.
    put("E:\\OUT\\GLE0.TXT", "zero");
    RunResult r = run({"gle*.*", "E:\\OUT"});
    EXPECT_EQ(0, r.code);
    EXPECT_EQ("", r.err);
    EXPECT_EQ("Copied: C:\\GLE1.TXT\t--> E:\\OUT\n"
              "Copied: C:\\SUB\\GLE2.TXT\t--> E:\\OUT\n"
              "Copied: C:\\SUB\\DEEP\\GLE3.TXT\t--> E:\\OUT\n"
              "Copied: C:\\ZZZ\\GLE4.TXT\t--> E:\\OUT\n"
              "Copied: D:\\GLEX.DAT\t--> E:\\OUT\n"
              "Number of Files Copied: 5\n",
              r.out);
    EXPECT_EQ("one", get("E:\\OUT\\GLE1.TXT"));
    EXPECT_EQ("three", get("E:\\OUT\\GLE3.TXT"));
    EXPECT_EQ("dx", get("E:\\OUT\\GLEX.DAT"));
    EXPECT_EQ("zero", get("E:\\OUT\\GLE0.TXT"));
    EXPECT_EQ("one", get("C:\\gle1.txt"));
    EXPECT_FALSE(has("E:\\OUT\\OTHER.TXT"));
}

// Finding no match is not a failure: the count line still appears and the code is 0.
TEST_F(GleanerTest, NothingFoundCountsZero)
{
    drive('C');
    drive('E');
    put("C:\\A.TXT", "a");
    RunResult r = run({"*.DOC", "E:\\"});
    EXPECT_EQ(0, r.code);
    EXPECT_EQ("Number of Files Copied: 0\n", r.out);
    EXPECT_EQ("", r.err);
}

// The target is printed as it was typed, e: or a:\, not in a full form. The second run builds on
// the first, whose copy on E: is now a source of its own, so two files of the same name go to A:
// and both are counted.
TEST_F(GleanerTest, BareDriveTargetIsItsRootAndDrivesAAndBAreNotSwept)
{
    drive('A');
    drive('B');
    drive('C');
    drive('E');
    put("A:\\GLEA.TXT", "a");
    put("B:\\GLEB.TXT", "b");
    put("C:\\GLE1.TXT", "one");
    ASSERT_EQ(0, ::mkdir((drives['E'] + "/SUB").c_str(), 0755));
    RunResult r = run({"gle*.*", "e:"});
    EXPECT_EQ(0, r.code);
    EXPECT_EQ("Copied: C:\\GLE1.TXT\t--> e:\nNumber of Files Copied: 1\n", r.out);
    EXPECT_EQ("one", get("E:\\GLE1.TXT"));

    // Now E: holds a copy too; A: itself is not swept, though it is the target.
    r = run({"gle*.*", "a:\\"});
    EXPECT_EQ("Copied: C:\\GLE1.TXT\t--> a:\\\nCopied: E:\\GLE1.TXT\t--> a:\\\nNumber of Files Copied: 2\n", r.out);
    EXPECT_EQ("one", get("A:\\GLE1.TXT"));
}

// The first copy leaves 65536 - 65530 = 6 bytes. GLE0.TXT lies in the target and would not be
// copied, yet its 10 bytes are still held against those 6, and that ends the run.
TEST_F(GleanerTest, BudgetChargesSkippedFilesAndStopsAtTheFirstThatDoesNotFit)
{
    drive('C');
    drive('E');
    env["DOS_FREE_E"] = "65536";
    put("C:\\GLE1.TXT", std::string(65530, 'x'));
    put("E:\\OUT\\GLE0.TXT", "0123456789");
    RunResult r = run({"gle*.*", "E:\\OUT"});
    EXPECT_EQ(1, r.code);
    EXPECT_EQ("Copied: C:\\GLE1.TXT\t--> E:\\OUT\nNumber of Files Copied: 1\n", r.out);
    EXPECT_EQ("Terminating, File Size: 10\tSpace Free, Target Drive: 6\n", r.err);
}

// A file fits when its size is not more than what is left, so 0 bytes fit into 0. GLE.TXT with 5
// bytes ends the run, and LATER.TXT is not reached.
TEST_F(GleanerTest, FullTargetTakesOnlyEmptyFiles)
{
    drive('C');
    drive('E');
    env["DOS_FREE_E"] = "0";
    put("C:\\EMPTY.TXT", "");
    put("C:\\GLE.TXT", "12345");
    put("C:\\LATER.TXT", "x");
    RunResult r = run({"*.TXT", "E:\\"});
    EXPECT_EQ(1, r.code);
    EXPECT_EQ("Copied: C:\\EMPTY.TXT\t--> E:\\\nNumber of Files Copied: 1\n", r.out);
    EXPECT_EQ("Terminating, File Size: 5\tSpace Free, Target Drive: 0\n", r.err);
    EXPECT_EQ("", get("E:\\EMPTY.TXT"));
    EXPECT_FALSE(has("E:\\LATER.TXT"));
}

// The state file gives the current drive and then the directory of each drive. C: must be back in
// WORK, while D: stays in DEEP\ER, where the walk stood when the 7 bytes did not fit.
TEST_F(GleanerTest, StartDriveAndDirectoryAreRestoredAfterAnError)
{
    drive('C');
    drive('D');
    drive('E');
    // Makes the directory the run starts in; the name does not match the pattern, so the sweep
    // leaves it alone.
    put("C:\\WORK\\KEEP.DOC", "");
    put("D:\\DEEP\\ER\\GLE.TXT", "too big");
    env["DOS_FREE_E"] = "0";
    env["DOS_STATE_OUT"] = base + "/state";
    RunResult r = run({"gle*.*", "E:\\"}, drives['C'] + "/WORK");
    EXPECT_EQ(1, r.code);
    EXPECT_EQ("Terminating, File Size: 7\tSpace Free, Target Drive: 0\n", r.err);
    EXPECT_EQ("current C:\nC:\\WORK\nD:\\DEEP\\ER\nE:\\\n", state_of(base + "/state"));
}

// Every way a file ends the run, met deep in another drive's tree: one message, no later
// drive walked, no part of the file in the target, the count, and the start drive and
// directory current again (the drive it ended on keeps the directory the walk was in).
struct DeepEndCase { const char* what; const char* var; const char* value; const char* target; const char* err; };
static void PrintTo(const DeepEndCase& c, std::ostream* os) { *os << c.what; }
class GleanerDeepEnd : public GleanerTest, public ::testing::WithParamInterface<DeepEndCase> {};

// The source sits on D:, between the start drive and F:, so a run that wrongly went on would copy
// GLE2.TXT and change the count. C: offers no match, which is why the count is 0 in each case.
TEST_P(GleanerDeepEnd, EndsThereAndRestoresTheStart)
{
    drive('C');
    drive('D');
    drive('E');
    drive('F');
    put("C:\\WORK\\KEEP.DOC", "");
    put("D:\\DEEP\\ER\\GLE.TXT", "deep one");
    put("F:\\GLE2.TXT", "later");
    const DeepEndCase& c = GetParam();
    // Set before the case's own variable: the case without a target directory needs no fault and
    // merely sets this same value again.
    env["DOS_CLOCK"] = "virtual";
    env[c.var] = c.value;
    env["DOS_STATE_OUT"] = base + "/state";
    RunResult r = run({"gle*.*", c.target}, drives['C'] + "/WORK");
    EXPECT_EQ(1, r.code);
    EXPECT_EQ(c.err, r.err);
    EXPECT_EQ("Number of Files Copied: 0\n", r.out);
    EXPECT_EQ("current C:\nC:\\WORK\nD:\\DEEP\\ER\nE:\\\nF:\\\n", state_of(base + "/state"));
    EXPECT_FALSE(has("E:\\GLE.TXT"));
    EXPECT_FALSE(has("E:\\GLE2.TXT"));
    EXPECT_EQ("deep one", get("D:\\DEEP\\ER\\GLE.TXT"));
}

// The size in the first message is the 8 bytes of "deep one", and the read fault at 2 falls inside
// them, after the copy has begun.
INSTANTIATE_TEST_SUITE_P(Cases, GleanerDeepEnd, ::testing::Values(
    DeepEndCase{"no room", "DOS_FREE_E", "0", "E:\\", "Terminating, File Size: 8\tSpace Free, Target Drive: 0\n"},
    DeepEndCase{"source locked", "DOS_FAULT_SHARE", "D:\\DEEP\\ER\\GLE.TXT", "E:\\",
                " Can't open Source File for Copying\n"},
    DeepEndCase{"no target directory", "DOS_CLOCK", "virtual", "E:\\NOPE",
                " Can't open Target File for Copying, check directory name\n"},
    DeepEndCase{"read error", "DOS_FAULT_READ", "D:\\DEEP\\ER\\GLE.TXT@2", "E:\\",
                " Can't complete Copying: D:\\DEEP\\ER\\GLE.TXT\n"}),
    case_name);

TEST_F(GleanerTest, AttributesOfSourcesAreNotCarriedOver)
{
    drive('C');
    drive('E');
    put("C:\\H.TXT", "h");
    put("C:\\S.TXT", "s");
    put("C:\\R.TXT", "r");
    attrib("C:\\H.TXT", 0x02);
    attrib("C:\\S.TXT", 0x04);
    chmod(hpath("C:\\R.TXT").c_str(), 0444);
    RunResult r = run({"*.TXT", "E:\\"});
    EXPECT_EQ(0, r.code);
    EXPECT_EQ("Copied: C:\\H.TXT\t--> E:\\\nCopied: C:\\R.TXT\t--> E:\\\nCopied: C:\\S.TXT\t--> E:\\\n"
              "Number of Files Copied: 3\n", r.out);
    // The read-only source was marked through the host's permission bits, so the copy's write
    // access is checked there as well as its attributes.
    for (const char* p : {"E:\\H.TXT", "E:\\S.TXT", "E:\\R.TXT"}) {
        EXPECT_EQ(0, attrib_of(p)) << p;
        EXPECT_EQ(0, access(hpath(p).c_str(), W_OK)) << p;
    }
}

// C: is swept before D:, so the text from D: is the one that remains. Both copies succeed and both
// are counted.
TEST_F(GleanerTest, SameNameTwiceInCopyModeTheLaterReplacesTheEarlier)
{
    drive('C');
    drive('D');
    drive('E');
    put("C:\\GLE.TXT", "from c");
    put("D:\\GLE.TXT", "from d");
    RunResult r = run({"gle.txt", "E:\\"});
    EXPECT_EQ(0, r.code);
    EXPECT_EQ("Copied: C:\\GLE.TXT\t--> E:\\\nCopied: D:\\GLE.TXT\t--> E:\\\nNumber of Files Copied: 2\n", r.out);
    EXPECT_EQ("from d", get("E:\\GLE.TXT"));
}

// In a move, replacing the first file would destroy its only copy, since its source is already
// deleted. The second source therefore stays on D: and the run ends with code 1.
TEST_F(GleanerTest, MoveNeverReplacesAFileItHasMovedBefore)
{
    drive('C');
    drive('D');
    drive('E');
    put("C:\\GLE.TXT", "from c");
    put("D:\\GLE.TXT", "from d");
    RunResult r = run({"/m", "gle.txt", "E:\\"});
    EXPECT_EQ(1, r.code);
    EXPECT_EQ("Moved: C:\\GLE.TXT\t--> E:\\\nNumber of Files Moved: 1\n", r.out);
    EXPECT_EQ(" Not Moved, a file of that name was moved to the target before: D:\\GLE.TXT\n", r.err);
    EXPECT_EQ("from c", get("E:\\GLE.TXT"));
    EXPECT_FALSE(has("C:\\GLE.TXT"));
    EXPECT_EQ("from d", get("D:\\GLE.TXT"));
}

// Once the table of moved names is full, a move keeps every file that already lies in
// the target, since it can no longer tell the files it moved there from the user's own;
// the names in the table stay protected and new names still move.
TEST_F(GleanerTest, MoveWithTheTableOfMovedNamesFull)
{
    drive('C');
    drive('D');
    drive('E');
    char name[16];
    // C: is swept first, so these 256 moves fill the table before anything on D: is met.
    for (int i = 0; i < 256; i++) {
        snprintf(name, sizeof name, "C:\\F%03d.TXT", i);
        std::string text = "c";
        text += std::to_string(i);
        put(name, text);
    }
    // The three files on D: take different paths: F007 is in the table, KEEP is not but already
    // lies in the target, and NEW is in neither place. NEW comes last, which shows that the two
    // refusals do not stop the sweep.
    put("D:\\F007.TXT", "second seven");
    put("D:\\KEEP.TXT", "from d");
    put("D:\\NEW.TXT", "new");
    put("E:\\KEEP.TXT", "the user's own");
    RunResult r = run({"/m", "*.TXT", "E:\\"});
    EXPECT_EQ(1, r.code);
    EXPECT_EQ(" Not Moved, a file of that name was moved to the target before: D:\\F007.TXT\n"
              " Not Moved, a file of that name was moved to the target before: D:\\KEEP.TXT\n", r.err);
    // Searching backwards from position 0 can match only at the start, so this checks the first
    // line. The next check covers the end, where 256 files from C: and NEW.TXT make 257.
    EXPECT_EQ(0u, r.out.rfind("Moved: C:\\F000.TXT\t--> E:\\\n", 0));
    EXPECT_NE(std::string::npos, r.out.find("\nMoved: D:\\NEW.TXT\t--> E:\\\nNumber of Files Moved: 257\n"));
    EXPECT_EQ("the user's own", get("E:\\KEEP.TXT"));
    EXPECT_EQ("from d", get("D:\\KEEP.TXT"));
    EXPECT_EQ("c7", get("E:\\F007.TXT"));
    EXPECT_EQ("second seven", get("D:\\F007.TXT"));
    EXPECT_EQ("new", get("E:\\NEW.TXT"));
    EXPECT_FALSE(has("D:\\NEW.TXT"));
}

TEST_F(GleanerTest, MoveOfAReadOnlySourceSaysCopiedAndKeepsIt)
{
    drive('C');
    drive('E');
    put("C:\\RO.TXT", "read only");
    put("C:\\RW.TXT", "plain");
    // On the host, deleting a file depends on its directory's permissions and not on this mode, so
    // the refusal expected below has to come from the program's side. It comes after the copy is
    // complete, hence "Copied", and the file is left out of the count.
    chmod(hpath("C:\\RO.TXT").c_str(), 0444);
    RunResult r = run({"/m", "*.TXT", "E:\\"});
    EXPECT_EQ(1, r.code);
    EXPECT_EQ("Copied: C:\\RO.TXT\t--> E:\\\nMoved: C:\\RW.TXT\t--> E:\\\nNumber of Files Moved: 1\n", r.out);
    EXPECT_EQ(" Can't delete Source File, copied but not moved: C:\\RO.TXT\n", r.err);
    EXPECT_EQ("read only", get("C:\\RO.TXT"));
    EXPECT_EQ("read only", get("E:\\RO.TXT"));
    EXPECT_FALSE(has("C:\\RW.TXT"));
}

// The target written in other forms of the same directory is still that directory: its
// files are skipped, never opened for reading and created anew at once.
struct FormCase { const char* what; const char* target; const char* cwd; };
static void PrintTo(const FormCase& c, std::ostream* os) { *os << c.what; }
class GleanerTargetForms : public GleanerTest, public ::testing::WithParamInterface<FormCase> {};

// Creating the target file empties it, so a source that is its own target would be lost before it
// was read. The walk meets GLE1.TXT in OUT, and also the copy of GLE2.TXT made there earlier in
// the run; both must be passed over.
TEST_P(GleanerTargetForms, SourcesInTheTargetAreNeverTruncated)
{
    drive('C');
    drive('E');
    put("C:\\OUT\\GLE1.TXT", "precious one");
    put("C:\\GLE2.TXT", "two");
    const FormCase& c = GetParam();
    RunResult r = run({"gle*.*", c.target}, drives['C'] + c.cwd);
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ("", r.err);
    EXPECT_EQ("Copied: C:\\GLE2.TXT\t--> " + std::string(c.target) + "\nNumber of Files Copied: 1\n", r.out);
    EXPECT_EQ("precious one", get("C:\\OUT\\GLE1.TXT"));
    EXPECT_EQ("two", get("C:\\OUT\\GLE2.TXT"));
}

// The forms without a leading backslash depend on the current directory: C:OUT is resolved from
// the root of C:, and c:. means OUT because that run starts there.
INSTANTIATE_TEST_SUITE_P(Cases, GleanerTargetForms, ::testing::Values(
    FormCase{"dotdot", "C:\\OUT\\..\\OUT", ""},
    FormCase{"lower case", "c:\\out", ""},
    FormCase{"drive relative", "C:OUT", ""},
    FormCase{"current directory", "c:.", "/OUT"},
    FormCase{"slashes and dots", "C:/./OUT/", ""}),
    case_name);

TEST_F(GleanerTest, MissingTargetDirectoryEndsTheRun)
{
    drive('C');
    drive('E');
    put("C:\\GLE1.TXT", "one");
    // The first run changes nothing on the drives, so the move starts from the same files.
    for (bool move : {false, true}) {
        std::vector<std::string> args = {"gle*.*", "E:\\NOPE"};
        if (move) args.insert(args.begin(), "/m");
        RunResult r = run(args);
        EXPECT_EQ(1, r.code);
        EXPECT_EQ(move ? " Can't open Target File for Moving, check directory name\n"
                       : " Can't open Target File for Copying, check directory name\n", r.err);
        EXPECT_EQ(move ? "Number of Files Moved: 0\n" : "Number of Files Copied: 0\n", r.out);
        EXPECT_EQ("one", get("C:\\GLE1.TXT"));
    }
}

TEST_F(GleanerTest, SharingViolationThatClearsIsWaitedOut)
{
    drive('C');
    drive('E');
    put("C:\\GLE1.TXT", "one");
    env["DOS_CLOCK"] = "virtual";
    // The *3 limits how long the violation lasts; the same name without it, as in the next test,
    // keeps the file locked for the whole run.
    env["DOS_FAULT_SHARE"] = "C:\\GLE1.TXT*3";
    RunResult r = run({"gle*.*", "E:\\"});
    EXPECT_EQ(0, r.code);
    EXPECT_EQ("Copied: C:\\GLE1.TXT\t--> E:\\\nNumber of Files Copied: 1\n", r.out);
    EXPECT_EQ("one", get("E:\\GLE1.TXT"));
}

TEST_F(GleanerTest, SharingViolationThatStaysEndsTheRun)
{
    drive('C');
    drive('E');
    put("C:\\GLE1.TXT", "one");
    env["DOS_CLOCK"] = "virtual";
    env["DOS_FAULT_SHARE"] = "C:\\GLE1.TXT";
    for (bool move : {false, true}) {
        std::vector<std::string> args = {"gle*.*", "E:\\"};
        // The switch goes before the pattern, and the capital letter must work like the /m used
        // elsewhere.
        if (move) args.insert(args.begin(), "/M");
        RunResult r = run(args);
        EXPECT_EQ(1, r.code);
        EXPECT_EQ(move ? " Can't open Source File for Moving\n" : " Can't open Source File for Copying\n", r.err);
        EXPECT_EQ(move ? "Number of Files Moved: 0\n" : "Number of Files Copied: 0\n", r.out);
        EXPECT_FALSE(has("E:\\GLE1.TXT"));
    }
}

// A copy that breaks off leaves no part of the file behind, is not reported or counted,
// and a move keeps its source.
struct BreakCase { const char* what; const char* var; const char* value; bool move; };
static void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.what; }
class GleanerBrokenCopy : public GleanerTest, public ::testing::WithParamInterface<BreakCase> {};

// A1 succeeds, A2 breaks off and A3 must not be reached, so each case shows what stays from before
// the failure and that nothing follows it. A2 is large enough for the faults at 40000 and 70000 to
// strike partway through.
TEST_P(GleanerBrokenCopy, IsNeitherReportedNorLeftBehind)
{
    drive('C');
    drive('E');
    put("C:\\A1.DAT", std::string(1000, '1'));
    put("C:\\A2.DAT", std::string(100000, '2'));
    put("C:\\A3.DAT", std::string(1000, '3'));
    const BreakCase& c = GetParam();
    env["DOS_CLOCK"] = "virtual";
    env[c.var] = c.value;
    // Counted in bytes, A1 leaves 131072 - 1000 = 130072, enough for the 100000 of A2, so the
    // budget lets it start. The three clusters left hold only 98304 bytes, so the writing itself
    // runs out of room.
    if (!strcmp(c.var, "DOS_FREE_E")) env["DOS_CLUSTER_E"] = "32768";
    std::vector<std::string> args = {"A*.DAT", "E:\\"};
    if (c.move) args.insert(args.begin(), "/m");
    RunResult r = run(args);
    std::string verb = c.move ? "Moved" : "Copied";
    EXPECT_EQ(1, r.code);
    EXPECT_EQ(verb + ": C:\\A1.DAT\t--> E:\\\nNumber of Files " + verb + ": 1\n", r.out);
    EXPECT_EQ(std::string(" Can't complete ") + (c.move ? "Moving" : "Copying") + ": C:\\A2.DAT\n", r.err);
    EXPECT_FALSE(has("E:\\A2.DAT"));
    EXPECT_FALSE(has("E:\\A3.DAT"));
    EXPECT_EQ(std::string(100000, '2'), get("C:\\A2.DAT"));
    // A1 was finished before the failure, so a move has already deleted its source, while a copy
    // leaves it.
    EXPECT_EQ(!c.move, has("C:\\A1.DAT"));
}

INSTANTIATE_TEST_SUITE_P(Cases, GleanerBrokenCopy, ::testing::Values(
    BreakCase{"read error", "DOS_FAULT_READ", "C:\\A2.DAT@40000", false},
    BreakCase{"read error in a move", "DOS_FAULT_READ", "A2.DAT@40000", true},
    BreakCase{"write error", "DOS_FAULT_WRITE", "E:\\A2.DAT@70000", false},
    BreakCase{"write error in a move", "DOS_FAULT_WRITE", "E:\\A2.DAT@1", true},
    // The budget holds A2, but it needs four clusters of 32 KB and only three are left after A1.
    BreakCase{"disk full", "DOS_FREE_E", "131072", false},
    BreakCase{"disk full in a move", "DOS_FREE_E", "131072", true}),
    case_name);

TEST_F(GleanerTest, DirectoriesBeyondDosLimitAreSkipped)
{
    drive('C');
    drive('E');
    std::string p = "C:";
    // Each pass adds 9 characters, a backslash and an eight-letter name, which makes 72 after the
    // eighth.
    for (int i = 0; i < 8; i++) p += "\\DIRNAME" + std::to_string(i);
    put(p + "\\GLEDEEP.TXT", "deep");          // 72 characters of directory: out of reach
    put("C:\\DIRNAME0\\GLESHALL.TXT", "shallow");
    RunResult r = run({"gle*.*", "E:\\"});
    // A directory out of reach is no failure: the code stays 0 and the files on the way down to it
    // are still copied.
    EXPECT_EQ(0, r.code);
    EXPECT_EQ("Copied: C:\\DIRNAME0\\GLESHALL.TXT\t--> E:\\\nNumber of Files Copied: 1\n", r.out);
}

// Unlike a locked source file, a drive that is not ready neither ends the run nor leaves a
// message.
TEST_F(GleanerTest, DriveThatIsNotReadyIsPassedOver)
{
    drive('C');
    drive('D');
    drive('E');
    put("C:\\GLE1.TXT", "one");
    put("D:\\GLE2.TXT", "two");
    env["DOS_FAULT_NOTREADY"] = "D";
    RunResult r = run({"gle*.*", "E:\\"});
    EXPECT_EQ(0, r.code);
    EXPECT_EQ("Copied: C:\\GLE1.TXT\t--> E:\\\nNumber of Files Copied: 1\n", r.out);
    EXPECT_EQ("", r.err);
}

// The walk meets the target under every spelling that DOS resolves to it, and under a
// second drive letter on the same host directory: its files are skipped, never truncated
// by their own copy, and the sweep goes on to the other drives.
TEST_F(GleanerTest, TheTargetIsKnownByItsTrueNameHoweverItIsSpelt)
{
    struct Case { const char* what; const char* target; const char* dir; };
    // DOS keeps eight characters of a name and three of its extension, so nine letters y mean the
    // directory with eight, and XYZW means XYZ. The last field is the directory as it really
    // exists; empty stands for the root.
    const Case cases[] = {
        {"trailing dot", "D:\\YYY.", "YYY"},
        {"long base name", "d:\\yyyyyyyyy", "YYYYYYYY"},
        {"long extension", "D:\\YYY.XYZW", "YYY.XYZ"},
        {"second letter", "E:\\", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drives.clear();
        drive('C');
        std::string shared = drive('D');
        // Both letters share one host directory in all the cases, so even a target named on D: is
        // met a second time through E: and must be recognised there too.
        drives['E'] = shared;
        drive('F');
        std::string dir = c.dir[0] ? std::string("D:\\") + c.dir + "\\" : "D:\\";
        put(dir + "GLE.TXT", "precious");
        put("F:\\GLE2.TXT", "later drive");
        std::string target = c.target;
        RunResult r = run({"gle*.*", target});
        EXPECT_EQ(0, r.code);
        EXPECT_EQ("", r.err);
        EXPECT_EQ("Copied: F:\\GLE2.TXT\t--> " + target + "\nNumber of Files Copied: 1\n", r.out);
        EXPECT_EQ("precious", get(dir + "GLE.TXT"));
        EXPECT_EQ("later drive", get(dir + "GLE2.TXT"));
        // Files left behind would be swept as sources by the next case and spoil its count;
        // drives.clear() forgets the letters but does not delete anything.
        std::string cmd = "rm -rf '" + base + "'/drive_*";
        ASSERT_EQ(0, system(cmd.c_str()));
    }
}

// With no file handle left for the target, the file error handler ends the program through
// the door end. No door is open: exit code 1 with the reason, the start drive and directory
// current again, and no keyboard stuffing file left in the user's directory.
TEST_F(GleanerTest, NoFreeFileHandleEndsTheRunAsAFailureAndRestoresTheStart)
{
    drive('C');
    drive('E');
    put("C:\\WORK\\KEEP.DOC", "");
    put("C:\\SUB\\GLE1.TXT", "one");
    // Few enough that the source can still be opened but the target cannot. The source lies in
    // SUB, so the walk has left WORK by then, and the state file shows whether the run came back
    // to it.
    env["DOS_FILES"] = "4";
    env["DOS_STATE_OUT"] = base + "/state";
    RunResult r = run({"gle*.*", "E:\\"}, drives['C'] + "/WORK");
    EXPECT_EQ(1, r.code);
    EXPECT_EQ("Number of Files Copied: 0\n", r.out);
    EXPECT_EQ(" Run ended: no file handle left (too many open files)\n", r.err);
    EXPECT_EQ("current C:\nC:\\WORK\nE:\\\n", state_of(base + "/state"));
    EXPECT_FALSE(has("C:\\WORK\\PCBSTUFF.KBD"));
    EXPECT_EQ("one", get("C:\\SUB\\GLE1.TXT"));
    EXPECT_FALSE(has("E:\\GLE1.TXT"));
}
