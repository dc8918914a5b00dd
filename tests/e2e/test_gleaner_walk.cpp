// GLEANER's walk: which names a pattern gathers, and the order of files and subdirectories,
// whether the walk matches the names itself or leaves the matching to DOS's search.
#include "gleaner_run.h"

namespace {

struct PatternCase {
    const char* what;
    const char* pattern;
    const char* copied;   // the files gathered, in walk order, separated by blanks
};

class GleanerPatterns : public GleanerTest, public ::testing::WithParamInterface<PatternCase> {};

std::string copied_lines(const std::string& list, const std::string& target)
{
    std::string out;
    std::istringstream in(list);
    int n = 0;
    for (std::string name; in >> name; n++) out += "Copied: " + name + "\t--> " + target + "\n";
    return out + "Number of Files Copied: " + std::to_string(n) + "\n";
}

} // namespace

TEST_P(GleanerPatterns, GatherWhatDosFindsForThePattern)
{
    const PatternCase& c = GetParam();
    drive('C');
    drive('E');
    for (const char* name : {"G.TX", "GLE", "GLE.TXT", "GLE1.TXT", "GLEAN.DAT", "GLEANERX.TXT", "GLEX.T",
                             "OTHER.TXT", "SUB\\GLE2.TXT", "SUB\\GLEB.DOC"})
        put(std::string("C:\\") + name, name);
    RunResult r = run({c.pattern, "E:\\"});
    EXPECT_EQ(0, r.code);
    EXPECT_EQ("", r.err);
    EXPECT_EQ(copied_lines(c.copied, "E:\\"), r.out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GleanerPatterns,
    ::testing::Values(
        PatternCase{"name and any extension", "gle*.*",
                    "C:\\GLE C:\\GLE.TXT C:\\GLE1.TXT C:\\GLEAN.DAT C:\\GLEANERX.TXT C:\\GLEX.T "
                    "C:\\SUB\\GLE2.TXT C:\\SUB\\GLEB.DOC"},
        PatternCase{"any name, one extension", "*.TXT",
                    "C:\\GLE.TXT C:\\GLE1.TXT C:\\GLEANERX.TXT C:\\OTHER.TXT C:\\SUB\\GLE2.TXT"},
        PatternCase{"one name", "gle.txt", "C:\\GLE.TXT"},
        PatternCase{"both parts begun", "GLE*.T*",
                    "C:\\GLE.TXT C:\\GLE1.TXT C:\\GLEANERX.TXT C:\\GLEX.T C:\\SUB\\GLE2.TXT"},
        PatternCase{"everything", "*.*",
                    "C:\\G.TX C:\\GLE C:\\GLE.TXT C:\\GLE1.TXT C:\\GLEAN.DAT C:\\GLEANERX.TXT C:\\GLEX.T "
                    "C:\\OTHER.TXT C:\\SUB\\GLE2.TXT C:\\SUB\\GLEB.DOC"},
        PatternCase{"short extension", "G*.TX", "C:\\G.TX"},
        PatternCase{"extension begun", "*.D*", "C:\\GLEAN.DAT C:\\SUB\\GLEB.DOC"},
        PatternCase{"question mark, also for no character", "GLE?.TXT",
                    "C:\\GLE.TXT C:\\GLE1.TXT C:\\SUB\\GLE2.TXT"},
        PatternCase{"text after a star", "gle*x.txt",
                    "C:\\GLE.TXT C:\\GLE1.TXT C:\\GLEANERX.TXT C:\\SUB\\GLE2.TXT"},
        PatternCase{"parts DOS cuts", "gleanerxq.t*", "C:\\GLEANERX.TXT"},
        PatternCase{"no extension", "GLE*", "C:\\GLE"},
        PatternCase{"trailing dot", "GLE.", "C:\\GLE"},
        PatternCase{"no name", ".TXT", ""}),
    case_name);

// A directory's subdirectories are walked after its files, in DOS's order, however many
// there are: more than the walk keeps from one search (in the root of D:, and in C:\B
// below a root whose own are kept) are found by a search of their own. Hidden and
// system directories are not walked (a search for directories does not give them); a
// hidden file is gathered. The same for a pattern DOS matches.
TEST_F(GleanerTest, WalkOrderWithManySubdirectoriesAndHiddenOnes)
{
    drive('C');
    drive('D');
    drive('E');
    std::string expected;
    auto file = [&](const std::string& path) {
        put(path, path);
        expected += "Copied: " + path + "\t--> E:\\\n";
    };
    file("C:\\A\\GLEA.TXT");
    char name[64];
    for (int i = 0; i < 70; i++) {
        snprintf(name, sizeof name, "C:\\B\\S%02d\\GLB%02d.TXT", i, i);
        file(name);
        if (i == 5) file("C:\\B\\S05\\DEEP\\GLED.TXT");
    }
    file("C:\\C\\GLEC.TXT");
    put("C:\\HID\\GLEH.TXT", "h");
    put("C:\\SYS\\GLES.TXT", "s");
    file("C:\\VIS\\GLEV.TXT");
    file("C:\\VIS\\GLEW.TXT");
    for (int i = 0; i < 66; i++) {
        snprintf(name, sizeof name, "D:\\D%02d\\GLD%02d.TXT", i, i);
        file(name);
    }
    attrib("C:\\HID", 0x02);
    attrib("C:\\SYS", 0x04);
    attrib("C:\\VIS\\GLEW.TXT", 0x02);
    int count = 0;
    for (size_t at = 0; (at = expected.find('\n', at)) != std::string::npos; at++) count++;
    expected += "Number of Files Copied: " + std::to_string(count) + "\n";
    for (const char* pattern : {"g*.txt", "g*x.txt"}) {
        SCOPED_TRACE(pattern);
        RunResult r = run({pattern, "E:\\"});
        EXPECT_EQ(0, r.code);
        EXPECT_EQ("", r.err);
        EXPECT_EQ(expected, r.out);
        EXPECT_FALSE(has("E:\\GLEH.TXT"));
        EXPECT_FALSE(has("E:\\GLES.TXT"));
        EXPECT_EQ("D:\\D65\\GLD65.TXT", get("E:\\GLD65.TXT"));
        (void)!system(("rm -f '" + drives['E'] + "'/*").c_str());
    }
}
