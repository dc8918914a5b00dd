// tests/unit/vdos/vdos_fixture.h: a fresh virtual DOS over temporary host directories.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include "pc/dos.h"
#include "pc/crt.h"
#include "pc/host/host.h"

// Each test gets its own directory mounted as C:, with the drive's current directory at its root.
// Code under test goes through the pc calls, while the test prepares and inspects the same files
// from the host side through the *_host helpers. root is empty until SetUp has run, so a derived
// fixture that overrides SetUp must call this one first.
class VdosTest : public ::testing::Test {
protected:
    std::string root;   // host directory of drive C:

    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X's in place.
        char tmpl[] = "/tmp/vdos_XXXXXX";
        root = mkdtemp(tmpl);
        pc::host::reset_empty();
        pc::host::set_drive('C', root.c_str());
        pc::host::set_current('C', "\\");
    }
    void TearDown() override
    {
        pc::host::reset_empty();
        // Write permission comes back first, since rm cannot empty a directory left read-only.
        std::string cmd = "chmod -R u+w '" + root + "' && rm -rf '" + root + "'";
        (void)!system(cmd.c_str());
    }
    std::string host(const std::string& rel) const { return root + "/" + rel; }
    void mkdir_host(const std::string& rel) const { ::mkdir(host(rel).c_str(), 0755); }
    void write_host(const std::string& rel, const std::string& data) const
    {
        std::ofstream(host(rel), std::ios::binary) << data;
    }
    std::string read_host(const std::string& rel) const
    {
        std::ifstream f(host(rel), std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    bool exists_host(const std::string& rel) const { return access(host(rel).c_str(), F_OK) == 0; }
    void set_dos_attrib(const std::string& rel, unsigned char a) const
    {
        // A failed assertion leaves only this helper; the calling test runs on.
        ASSERT_EQ(0, setxattr(host(rel).c_str(), "user.dos.attrib", &a, 1, 0));
    }
    static pc::DosError last_error()
    {
        pc::DosError e;
        pc::dos_ext_error(&e);
        return e;
    }
};
