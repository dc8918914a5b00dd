// tests/fuzz/fuzz_caller_log.cpp: an existing caller log of any bytes (another program's:
// odd sizes, no line ends, binary), or none, opened and appended to with any texts in
// both styles, on a single or a multi-node board, committed line by line or not, echoed
// to a printer that may fail; between lines another program may append to the log and
// the door realign it (as after a shell). The log must end as the bytes it had up to its
// last whole line, each line written exactly 64 bytes (the text cut and padded to 62,
// then CR LF), and the printer must get the same lines until its first failure and none
// after.
//
// Input: a byte of choices (bit 0 a multi-node board, bit 1 commit, bit 2 a log there
// before, bit 3 printer echo, bits 4 and 5 the printer's state), the node number, the
// log's bytes up to a 0xFF byte, then events each up to a 0xFF byte: a first byte 0xFE
// appends the rest to the log behind the door's back and realigns, any other first byte
// picks the style (its low bit) of a line with the rest as its text.
#include <stdint.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/board/services/caller_log.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"
#include "tests/fuzz/input_parts.h"

static std::string root;

static std::string read_host(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

static void write_host(const std::string& path, const std::string& bytes, const char* mode)
{
    FILE* f = fopen(path.c_str(), mode);
    if (!f) abort();
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// The line of a text as the log keeps it.
static std::string log_line(const std::string& text, int style)
{
    std::string line = style ? std::string(6, ' ') + text.substr(0, 56) : text.substr(0, 62);
    return line + std::string(62 - line.size(), ' ') + "\r\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    if (root.empty()) {
        char tmpl[] = "/tmp/fuzz_log_XXXXXX";
        root = mkdtemp(tmpl);
        mkdir((root + "/LOGS").c_str(), 0755);
    }
    uint8_t choice = data[0];
    uint16_t node = data[1];
    data += 2;
    size -= 2;
    std::string existing = take_part(data, size);

    pc::host::machine_reset();
    pc::host::reset_empty();
    pc::host::set_drive('C', root.c_str());
    pc::host::set_current('C', "\\");
    pc::host::clock_set_virtual(1000);
    runtime_reset();
    board_state.network = choice & 1;
    board_state.node_number = node;
    board_state.caller_log_commit = (choice >> 1) & 1;
    copy_bounded(board_state.caller_log_path, "C:\\LOGS\\CALLER", sizeof board_state.caller_log_path);
    // DOS keeps 8 characters of a name: node 255's CALLER255 is CALLER25.
    std::string host_log = root + "/LOGS/" + ("CALLER" + (board_state.network ? std::to_string(node) : "")).substr(0, 8);
    std::string host_echo = root + "/ECHO";
    remove(host_log.c_str());
    remove(host_echo.c_str());
    std::string model;
    if (choice & 4) {
        write_host(host_log, existing, "wb");
        model = existing;
    }
    size_t at = model.size() / 64 * 64;                 // where the next line goes

    // The printer: a file behind the handle, in the state the input picks.
    static const uint8_t STATES[] = {0x90, 0x90, 0x10 | 0x20, 0x10};   // ready, out of paper, busy
    bool echo = choice & 8;
    uint8_t printer_state = STATES[(choice >> 4) & 3];
    std::string echo_model;
    bool printer_failed = false;
    if (echo) {
        board_state.printer_port = 1;
        pc::host::printer_set_status(0, printer_state);
        machine_state.printer_handle = (int16_t)fh_create("C:\\ECHO", 0x42, 0);
        if (machine_state.printer_handle <= 0) abort();
        caller_state.printer_on = 1;
    }

    caller_log_open();
    if (session_state.caller_log_handle <= 0) abort();
    while (size > 0) {
        std::string event = take_part(data, size);
        if (!event.empty() && (uint8_t)event[0] == 0xFE) {
            // Another program appends to the log; the door then finds its line boundary again.
            write_host(host_log, event.substr(1), "ab");
            model += event.substr(1);
            caller_log_align();
            at = model.size() / 64 * 64;
            continue;
        }
        int style = event.empty() ? 0 : event[0] & 1;
        std::string text = event.empty() ? "" : event.substr(1);
        text = text.substr(0, strnlen(text.c_str(), text.size()));
        caller_log_write(text.c_str(), style);
        std::string line = log_line(text, style);
        model.replace(at, std::min(line.size(), model.size() - at), line);
        at += line.size();
        if (echo && !printer_failed) {
            if (printer_state == 0x90) echo_model += line;
            else printer_failed = true;
        }
        if (caller_state.printer_on != (echo && !printer_failed ? 1 : 0)) abort();
    }
    caller_log_close();
    if (session_state.caller_log_handle != 0) abort();
    if (echo) fh_close(machine_state.printer_handle);
    std::string log = read_host(host_log);
    if (log != model) {
        fprintf(stderr, "log of %zu bytes, %zu expected\n", log.size(), model.size());
        abort();
    }
    if (echo && read_host(host_echo) != echo_model) abort();
    fh_close_all();
    file_free_buffers();
    return 0;
}
