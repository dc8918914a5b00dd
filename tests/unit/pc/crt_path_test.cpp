// tests/unit/pc/crt_path_test.cpp: the run-time library's path functions, the code that
// both builds ship, on the virtual DOS: the shared table of cases, and the failures that
// only the virtual DOS can stage.
#include <gtest/gtest.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <filesystem>
#include <string>
#include "pc/crt.h"
#include "pc/dos.h"
#include "pc/host/host.h"
#include "tests/cases/crt_path_cases.h"

namespace {

class CrtPath : public ::testing::Test {
protected:
    std::string c_root, a_root;

    void SetUp() override
    {
        char c_tmpl[] = "/tmp/crtpath_c.XXXXXX", a_tmpl[] = "/tmp/crtpath_a.XXXXXX";
        ASSERT_NE(mkdtemp(c_tmpl), nullptr);
        ASSERT_NE(mkdtemp(a_tmpl), nullptr);
        c_root = c_tmpl;
        a_root = a_tmpl;
        std::filesystem::create_directories(c_root + "/SUB/DEEP");
        pc::host::reset_empty();
        pc::host::set_drive('C', c_root.c_str());
        pc::host::set_drive('A', a_root.c_str());
        pc::host::set_current('C', "\\SUB");
    }

    void TearDown() override
    {
        pc::host::reset_empty();
        std::filesystem::remove_all(c_root);
        std::filesystem::remove_all(a_root);
    }
};

TEST_F(CrtPath, SplitPathTable)
{
    for (const SplitCase& c : SPLIT_CASES) {
        char drive[DOS_DRIVE_MAX], dir[DOS_DIR_MAX], name[DOS_FNAME_MAX], ext[DOS_EXT_MAX];
        int flags = pc::split_path(c.path, drive, dir, name, ext);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
        EXPECT_EQ(flags, c.flags) << c.path;
    }
}

TEST_F(CrtPath, FullPathTable)
{
    for (const FullCase& c : FULL_CASES) {
        char buf[DOS_PATH_MAX + 1];
        memset(buf, '#', sizeof buf);
        const char* got = pc::full_path(buf, c.path, c.size);
        if (c.want) {
            EXPECT_STREQ(got, c.want) << c.path;
        } else {
            EXPECT_EQ(got, nullptr) << c.path;
            EXPECT_EQ(buf[0], '#') << "a refused path leaves the buffer alone: " << c.path;
        }
        EXPECT_EQ(buf[DOS_PATH_MAX], '#') << "nothing beyond the given size: " << c.path;
    }
}

// The drive's current directory is asked for through DOS also when the path starts at
// the root, so a drive that is not ready is refused either way.
TEST_F(CrtPath, FullPathOfADriveThatIsNotReady)
{
    char buf[DOS_PATH_MAX];
    for (const char* path : {"A:\\X", "A:X"}) {
        pc::host::fault_not_ready('A', 1);
        EXPECT_EQ(pc::full_path(buf, path, sizeof buf), nullptr) << path;
        EXPECT_STREQ(pc::full_path(buf, path, sizeof buf), "A:\\X") << "ready again: " << path;
    }
}

TEST_F(CrtPath, StrIcmpIgnoresTheCaseOfLettersOnly)
{
    EXPECT_EQ(pc::str_icmp("c:\\out\\GLE1.TXT", "C:\\OUT\\gle1.txt"), 0);
    EXPECT_LT(pc::str_icmp("a", "B"), 0);
    EXPECT_GT(pc::str_icmp("ab", "A"), 0);
    EXPECT_NE(pc::str_icmp("\xe4", "\xc4"), 0) << "no case beyond ASCII";
    EXPECT_NE(pc::str_icmp("[", "{"), 0);
}

// Removal and search report DOS's refusal through errno; the search leaves the transfer
// area where it was.
TEST_F(CrtPath, RemoveAndSearchFailures)
{
    errno = 0;
    EXPECT_EQ(pc::remove_file("C:\\NONE.TXT"), -1);
    EXPECT_EQ(errno, ENOENT);
    FILE* f = fopen((c_root + "/SUB/RO.TXT").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    ASSERT_EQ(pc::dos_set_attrib("C:\\SUB\\RO.TXT", pc::DA_READONLY), 0);
    EXPECT_EQ(pc::remove_file("RO.TXT"), -1);
    EXPECT_EQ(errno, EACCES);

    uint8_t area[128];
    pc::dos_set_dta(area);
    pc::DosFindRec rec;
    ASSERT_EQ(pc::find_first("*.TXT", &rec, 0), 0);
    EXPECT_STREQ(rec.name, "RO.TXT");
    EXPECT_EQ(pc::find_next(&rec), -1);
    EXPECT_EQ(pc::find_first("*.NO", &rec, 0), -1);
    EXPECT_EQ(pc::dos_get_dta(), (void*)area);
}

} // namespace
