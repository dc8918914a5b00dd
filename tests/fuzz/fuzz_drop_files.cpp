// tests/fuzz/fuzz_drop_files.cpp: any bytes as a drop file (the first byte picks DOOR32.SYS,
// DOOR.SYS or DORINFO1.DEF) through its reader: a file taken leaves every text it filled
// terminated; a file refused gives one line that names the file and the line.
#include <stdint.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "doorlib/board/dropfiles/dropfile.h"
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "tests/fuzz/fresh_machine.h"

static std::string root;

template <size_t N> static void terminated(const char (&text)[N])
{
    if (strnlen(text, N) >= N) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    if (root.empty()) {
        char tmpl[] = "/tmp/fuzz_drop_XXXXXX";
        root = mkdtemp(tmpl);
    }
    static const char* const names[] = {"DOOR32.SYS", "DOOR.SYS", "DORINFO1.DEF"};
    static const uint8_t kinds[] = {DROP_DOOR32, DROP_DOOR_SYS, DROP_DORINFO};
    int which = data[0] % 3;
    pc::host::reset_empty();
    pc::host::set_drive('C', root.c_str());
    pc::host::set_current('C', "\\");
    fresh_machine();
    runtime_reset();
    FILE* f = fopen((root + "/" + names[which]).c_str(), "wb");
    fwrite(data + 1, 1, size - 1, f);
    fclose(f);
    char why[DROP_MESSAGE_SIZE];
    memset(why, 'x', sizeof why);
    std::string path = std::string("C:\\") + names[which];
    if (drop_file_read(path.c_str(), kinds[which], why) == 0) {
        terminated(caller_state.display_name);
        terminated(caller_state.first_name);
        terminated(caller_state.user.city);
        terminated(caller_state.last_on_text);
        terminated(board_state.sysop_name);
        terminated(board_state.board_name);
        if (launch_state.comm_type > COMM_HANDLE || port_state.com_port > 4) abort();
    } else {
        terminated(why);
        if (strncmp(why, (std::string(names[which]) + " line ").c_str(), strlen(names[which]) + 6) != 0) abort();
        if (strchr(why, '\n') || strchr(why, '\r')) abort();
    }
    fh_close_all();
    file_free_buffers();
    return 0;
}
