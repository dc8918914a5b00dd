// tests/unit/file/file_fixture.h: a virtual DOS with drive C: on a fresh host directory, on
// a fresh machine and virtual time.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/board/services/errhandler.h"
#include "doorlib/platform/timer/countdown.h"
#include "doorlib/platform/timer/timeslice.h"
#include "pc/bios.h"
#include "pc/crt.h"
#include "pc/dos.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"

class FileLayerTest : public ::testing::Test {
protected:
    std::string root;

    void SetUp() override
    {
        char tmpl[] = "/tmp/filelayer.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        pc::host::reset_empty();
        pc::host::set_drive('C', root.c_str());
        pc::host::set_current('C', "\\");
        pc::host::machine_reset();
        pc::host::clock_set_virtual(1000);
        runtime_reset();
    }

    void TearDown() override
    {
        fh_close_all();
        file_free_buffers();
        pc::host::reset_empty();
        std::filesystem::remove_all(root);
    }

    // Puts a file straight into the host directory behind C:\.
    void put(const std::string& host_name, const std::string& bytes)
    {
        std::ofstream out(root + "/" + host_name, std::ios::binary);
        out << bytes;
    }

    std::string host_of(const char* dos_name)
    {
        char path[4096];
        if (!pc::host::host_path_of(dos_name, path, sizeof path)) return "";
        return path;
    }

    bool exists(const char* dos_name)
    {
        std::string p = host_of(dos_name);
        return !p.empty() && std::filesystem::exists(p);
    }

    // The file's bytes as the host sees them; "<missing>" when there is no such file.
    std::string get(const char* dos_name)
    {
        if (!exists(dos_name)) return "<missing>";
        std::ifstream in(host_of(dos_name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    long size_of(const char* dos_name)
    {
        return exists(dos_name) ? (long)std::filesystem::file_size(host_of(dos_name)) : -1;
    }

    static uint32_t ticks() { return pc::bios_ticks(); }

    // Counts the sharing faults still armed on `name` by opening it until DOS lets it
    // be opened (which uses them up).
    static int share_faults_left(const char* name)
    {
        for (int failed = 0; failed < 1000; failed++) {
            int h = pc::dos_open(name, 0x40);
            if (h >= 0) {
                pc::dos_close(h);
                return failed;
            }
        }
        return 1000;
    }
};
