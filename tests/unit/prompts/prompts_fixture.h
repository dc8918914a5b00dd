// tests/unit/prompts/prompts_fixture.h: a door on the virtual PC with drive C: on a fresh
// host directory, the local screen ready, the caller's side captured and local keys scripted.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include "tests/unit/input/input_fixture.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/board/prompts/pcbtext.h"
#include "doorlib/board/prompts/textfile.h"
#include "doorlib/core/state.h"
#include "doorlib/board/services/caller_log.h"
#include "pc/host/host.h"
#include "tools/pcbtext_writer.h"

class PromptsTest : public InputTest {
protected:
    std::string root;

    void SetUp() override
    {
        char tmpl[] = "/tmp/prompts.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        pc::host::reset_empty();
        pc::host::set_drive('C', root.c_str());
        pc::host::set_current('C', "\\");
        InputTest::SetUp();
    }

    void TearDown() override
    {
        caller_log_close();
        pcbtext_close();
        fh_close_all();
        file_free_buffers();
        pc::host::reset_empty();
        std::filesystem::remove_all(root);
    }

    void put(const std::string& host_name, const std::string& bytes)
    {
        std::ofstream out(root + "/" + host_name, std::ios::binary);
        out << bytes;
    }

    std::string get(const std::string& host_name)
    {
        std::ifstream in(root + "/" + host_name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Writes `w` as C:\PCBTEXT<language> and opens it as the door does.
    void open_pcbtext(const PcbTextWriter& w, const char* language = "")
    {
        ASSERT_TRUE(w.write(root + "/PCBTEXT" + language));
        copy_bounded(board_state.pcbtext_dir, "C:\\", sizeof board_state.pcbtext_dir);
        ASSERT_EQ(pcbtext_open(language), 0);
    }

    // A remote caller on the serial line; `ansi` gives ANSI and graphics.
    static void caller(bool ansi)
    {
        open_door_remote(ansi);
        console_state.page_length = 200;
    }
};
