// tests/fuzz/fuzz_pcboard_sys.cpp: any bytes as PCBOARD.SYS through the reader, then, for
// a file the reader takes, the writer's round trip: every byte outside the door's fields
// comes back as it was, and the file keeps its length (128 or 144 bytes, or longer with the
// node number beyond the record).
#include <stdint.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <fstream>
#include <iterator>
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/platform/video/video.h"
#include "doorlib/board/pcbfiles/pcboard_sys.h"
#include "doorlib/board/services/memory.h"
#include "doorlib/board/sysop/screen_stack.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"

static std::string root;

// The bytes the writer sets when there is a caller: offset and length.
static const uint8_t OWNED[][2] = {{0, 2}, {2, 2}, {6, 2}, {8, 1}, {140, 1}, {9, 2}, {11, 1}, {13, 5},
    {18, 5}, {23, 2}, {25, 15}, {40, 12}, {52, 2}, {54, 2}, {56, 5}, {65, 1}, {76, 2}, {78, 2},
    {80, 4}, {84, 25}, {109, 2}, {112, 5}, {117, 2}, {119, 2}, {125, 1}, {128, 1}, {142, 2}};

static bool owned(size_t at)
{
    for (auto& o : OWNED)
        if (at >= o[0] && at < (size_t)o[0] + o[1]) return true;
    return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (root.empty()) {
        char tmpl[] = "/tmp/fuzz_sys_XXXXXX";
        root = mkdtemp(tmpl);
    }
    pc::host::reset_empty();
    pc::host::machine_reset();
    pc::host::set_drive('C', root.c_str());
    pc::host::set_current('C', "\\");
    pc::host::clock_set_virtual(1000);
    runtime_reset();
    machine_state.video_ptr = pc::far_make(0xB800, 0);
    video_set_rows(25);
    strcpy(board_state.pcboard_dat_path, "PCBOARD.DAT");
    port_state.com_port = data[0] & 1;
    caller_state.conf_bytes = 5;
    std::string bytes((const char*)data, size);
    // A language would need its PCBTEXT; the language field is left blank.
    if (bytes.size() >= 84) bytes.replace(80, 4, "    ");
    FILE* f = fopen((root + "/PCBOARD.SYS").c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    // A file the reader refuses ends the door before anything is written back.
    if (pcbsys_load() == nullptr) {
        if (strnlen(caller_state.logon_time, sizeof caller_state.logon_time) >= sizeof caller_state.logon_time) abort();
        if (strnlen(caller_state.logon_date, sizeof caller_state.logon_date) >= sizeof caller_state.logon_date) abort();
        pcbsys_write();
        std::ifstream in(root + "/PCBOARD.SYS", std::ios::binary);
        std::string after((std::istreambuf_iterator<char>(in)), {});
        // A short record stays short, a node number beyond the record stays in place.
        size_t expected = bytes.size() == 128 || (uint8_t)bytes[111] == 0xFF ? bytes.size() : 144;
        if (after.size() != expected) abort();
        size_t record = bytes.size() < 144 ? bytes.size() : 144;
        for (size_t i = 0; i < record; i++)
            if (!owned(i) && i != 111 && after[i] != bytes[i]) abort();
        if (expected > 144 && after.compare(144, std::string::npos, bytes, 144, std::string::npos) != 0) abort();
    }
    if (!pc::far_is_null(saved_screens.hidden_screen)) screen_show(0);
    fh_close_all();
    file_free_buffers();
    far_free_all();
    mem_free_all();
    return 0;
}
