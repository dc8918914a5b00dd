// tests/fuzz/fuzz_caller_log.cpp: any text through caller_log_write. Every line must be
// exactly 64 bytes (the text cut and padded to 62, then CR LF), and the log must stay a
// sequence of whole lines.
#include <stdint.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "doorlib/doorstate.h"
#include "doorlib/file/fileio.h"
#include "doorlib/services/caller_log.h"
#include "pc/host/host.h"

static std::string root;

static void setup_once()
{
    if (!root.empty()) return;
    char tmpl[] = "/tmp/fuzz_log_XXXXXX";
    root = mkdtemp(tmpl);
    pc::host::reset_empty();
    pc::host::set_drive('C', root.c_str());
    pc::host::set_current('C', "\\");
    copy_bounded(door.caller_log_path, "C:\\CALLER", sizeof door.caller_log_path);
    caller_log_open();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setup_once();
    if (size == 0) return 0;
    int style = data[0] & 1;
    std::string text((const char*)data + 1, size - 1);
    text = text.substr(0, strnlen(text.c_str(), text.size()));

    char line[CALLER_LOG_LINE];
    caller_log_format(line, text.c_str(), style);
    std::string expect = (style ? std::string(6, ' ') : std::string()) + text;
    expect = expect.substr(0, 62);
    expect += std::string(62 - expect.size(), ' ') + "\r\n";
    if (memcmp(line, expect.data(), CALLER_LOG_LINE) != 0) abort();

    int32_t before = fh_seek(door.caller_log_handle, 0, 1);
    caller_log_write(text.c_str(), style);
    int32_t after = fh_seek(door.caller_log_handle, 0, 1);
    if (before % CALLER_LOG_LINE != 0 || after != before + CALLER_LOG_LINE) abort();
    if (after > 64 * 4096) {
        // Keep the log small: start it again.
        caller_log_close();
        remove((root + "/CALLER").c_str());
        caller_log_open();
    }
    return 0;
}
