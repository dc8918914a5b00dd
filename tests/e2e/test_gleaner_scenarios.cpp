// GLEANER's scenarios from the table that the DOSBox suite runs too
// (tests/cases/gleaner_scenarios.txt), on the Linux program.
#include "gleaner_run.h"
#include <sys/xattr.h>

namespace {

// Runs each case of a text table against the program and compares its exit code, standard output
// and standard error. read_table() turns the lines into Scenario values, host_scenarios() drops
// the cases marked for DOS, and the parameterized test rebuilds a case's drives, files, free space
// and current directory before it runs the command. Expected output builds up line by line, and
// @usage there pulls in the usage block, so that block has to stand above the scenarios that use
// it. The last test reads the table again to check the cases themselves.
struct Scenario {
    std::string name;
    std::vector<std::string> drives;
    std::vector<std::vector<std::string>> items;   // {kind, path, value}
    std::string free_drive, free_count, cwd;
    bool dos_only = false;
    std::vector<std::string> args;
    int code = -1;
    std::string out, err;
};

static void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

std::string expand(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text.compare(i, 5, "<TAB>") == 0) {
            out += '\t';
            // The mark is five characters long: four are skipped here and the loop's own step
            // takes the fifth.
            i += 4;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<Scenario> read_table()
{
    std::ifstream in(SCENARIO_TABLE);
    std::vector<Scenario> all;
    std::string usage, line;
    // Points into the vector, which may move when it grows, so it is set again after each
    // emplace_back; it is null between cases.
    Scenario* s = nullptr;
    bool in_usage = false;
    while (std::getline(in, line)) {
        if (in_usage) {
            if (line == "end") in_usage = false;
            else usage += line.substr(1) + "\n";
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        std::string kind = line.substr(0, line.find(' '));
        // A kind with nothing after it gives an empty rest, so a bare out line stands for an empty
        // line of output.
        std::string rest = line.size() > kind.size() ? line.substr(kind.size() + 1) : "";
        if (kind == "usage") { in_usage = true; continue; }
        if (kind == "scenario") { all.emplace_back(); s = &all.back(); s->name = rest; continue; }
        if (!s) continue;
        std::string first = rest.substr(0, rest.find(' '));
        std::string after = rest.size() > first.size() ? rest.substr(first.size() + 1) : "";
        std::istringstream words(rest);
        if (kind == "end") s = nullptr;
        else if (kind == "drives") for (std::string w; words >> w;) s->drives.push_back(w);
        else if (kind == "args") for (std::string w; words >> w;) s->args.push_back(w);
        else if (kind == "file" || kind == "size" || kind == "dir" || kind == "attr") s->items.push_back({kind, first, after});
        else if (kind == "free") { s->free_drive = first; s->free_count = after; }
        else if (kind == "cwd") s->cwd = rest;
        else if (kind == "only") s->dos_only = rest == "dos";
        else if (kind == "code") s->code = atoi(rest.c_str());
        else if (kind == "out") s->out += rest == "@usage" ? usage : expand(rest) + "\n";
        else if (kind == "err") s->err += rest == "@usage" ? usage : expand(rest) + "\n";
        else if (kind != "image" && kind != "order") ADD_FAILURE() << "unknown line in " << s->name << ": " << line;
    }
    return all;
}

std::vector<Scenario> host_scenarios()
{
    std::vector<Scenario> host;
    for (Scenario& s : read_table())
        if (!s.dos_only) host.push_back(s);
    return host;
}

class GleanerScenario : public GleanerTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(GleanerScenario, GivesTheTablesResults)
{
    const Scenario& s = GetParam();
    for (const std::string& d : s.drives) drive(d[0]);
    for (const auto& item : s.items) {
        const std::string &kind = item[0], &path = item[1], &value = item[2];
        if (kind == "file") put(path, value);
        else if (kind == "size") put(path, std::string(atoi(value.c_str()), 'x'));
        else if (kind == "dir") put(path + "\\.keep", ""), unlink(hpath(path + "\\.keep").c_str());
        else if (kind == "attr") {
            // H gives 2 and S gives 4, so HS sets 6; R goes through the host's permission bits
            // instead.
            unsigned char bits = (value.find('H') != std::string::npos ? 2 : 0) | (value.find('S') != std::string::npos ? 4 : 0);
            if (bits) attrib(path, bits);
            if (value.find('R') != std::string::npos) chmod(hpath(path).c_str(), 0444);
        }
    }
    if (!s.free_drive.empty()) {
        // A count of 1 gives 1040384 bytes, which is 2032 clusters of the 512 bytes set below.
        env["DOS_FREE_" + s.free_drive] = std::to_string(atol(s.free_count.c_str()) * 16 * 127 * 512);
        env["DOS_CLUSTER_" + s.free_drive] = "512";
    }
    std::string cwd = drives['C'] + s.cwd;
    for (char& c : cwd) if (c == '\\') c = '/';
    if (!s.cwd.empty()) put("C:" + s.cwd + "\\.keep", ""), unlink((cwd + "/.keep").c_str());
    argv0 = "GLEANER";
    RunResult r = run(s.args, cwd);
    EXPECT_EQ(s.code, r.code);
    EXPECT_EQ(s.out, r.out);
    EXPECT_EQ(s.err, r.err);
}

// GoogleTest takes these names as they are, so the table must keep them to letters, digits and
// underscores and use none twice.
INSTANTIATE_TEST_SUITE_P(Table, GleanerScenario, ::testing::ValuesIn(host_scenarios()),
                         [](const auto& info) { return info.param.name; });

// The table must hold something to run: a file that cannot be read gives no cases at all.
TEST(GleanerScenarioTable, IsReadWhole)
{
    // Takes in the DOS-only cases as well, which the parameterized test does not see.
    std::vector<Scenario> all = read_table();
    ASSERT_FALSE(all.empty());
    for (const Scenario& s : all) {
        EXPECT_FALSE(s.drives.empty()) << s.name;
        EXPECT_GE(s.code, 0) << s.name << " has no exit code";
    }
}

} // namespace
