// The virtual PC's numeric settings: a good value takes effect, and a value that is not a
// number of the setting's range (a sign, trailing letters, a number that would wrap) is
// named on the error stream and leaves the default as it was.
#include "tests/unit/vdos/vdos_fixture.h"
#include "pc/host/machine.h"

namespace {

class Settings : public VdosTest {
protected:
    void TearDown() override
    {
        for (const char* v : {"DOS_CLUSTER_C", "DOS_FREE_C", "DOS_VERSION", "DOS_FILES", "DOS_ROWS", "DOS_VIDEO"})
            unsetenv(v);
        pc::host::machine_reset();
        VdosTest::TearDown();
    }
    // The setting read afresh, as at a program's start, with what it said on the error stream.
    std::string start_with(const char* name, const char* value)
    {
        setenv(name, value, 1);
        setenv("DOS_DRIVE_C", root.c_str(), 1);
        testing::internal::CaptureStderr();
        pc::host::reset();
        pc::host::machine_reset();
        pc::dos_version();                  // the first DOS call reads the settings
        std::string said = testing::internal::GetCapturedStderr();
        unsetenv("DOS_DRIVE_C");
        return said;
    }
    uint32_t cluster()
    {
        pc::DosFreeSpace fs{};
        pc::dos_free_space(3, &fs);
        return (uint32_t)fs.sectors_per_cluster * fs.bytes_per_sector;
    }
    int files_open_at_once()
    {
        write_host("OPEN.DAT", "x");
        int handles[20], n = 0;
        while (n < 20 && (handles[n] = pc::dos_open("C:\\OPEN.DAT", 0)) >= 0) n++;
        for (int i = 0; i < n; i++) pc::dos_close(handles[i]);
        return n;
    }
};

TEST_F(Settings, ABadNumberIsNamedAndLeavesTheDefault)
{
    start_with("DOS_CLUSTER_C", "");
    const uint32_t default_cluster = cluster();
    const int default_files = files_open_at_once();
    struct Case { const char* name; const char* value; bool taken; } cases[] = {
        {"DOS_CLUSTER_C", "1024", true},
        {"DOS_CLUSTER_C", "4294967808", false},   // would wrap to 512
        {"DOS_CLUSTER_C", "1000", false},         // not a power of two
        {"DOS_CLUSTER_C", "1024k", false},
        {"DOS_VERSION", "3.30", true},
        {"DOS_VERSION", "7.256", false},
        {"DOS_VERSION", "6.", false},
        {"DOS_FILES", "5", true},
        {"DOS_FILES", "-1", false},               // would refuse every open
        {"DOS_FILES", "8 files", false},
        {"DOS_ROWS", "43", true},
        {"DOS_ROWS", "43x", false},
        {"DOS_VIDEO", "vgaa", false},
    };
    for (const Case& c : cases) {
        std::string said = start_with(c.name, c.value);
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        EXPECT_EQ(said.find(c.name) != std::string::npos, !c.taken) << said;
        std::string name = c.name;
        if (name == "DOS_CLUSTER_C") { EXPECT_EQ(cluster(), c.taken ? 1024u : default_cluster); }
        if (name == "DOS_VERSION") { EXPECT_EQ(pc::dos_version(), c.taken ? 0x1E03 : 0x0005); }
        if (name == "DOS_FILES") { EXPECT_EQ(files_open_at_once(), c.taken ? 2 : default_files); }
        if (name == "DOS_ROWS") { EXPECT_EQ(pc::host::video_rows(), c.taken ? 43 : 25); }
        unsetenv(c.name);
    }
}

} // namespace
