// tests/fuzz/fuzz_pcboard_dat.cpp: any bytes after a version line as PCBOARD.DAT through
// its reader: every text field ends within its size and the port name within four, and a
// file taken has every number within its range.
#include <stdint.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "doorlib/doorstate.h"
#include "doorlib/file/fileio.h"
#include "doorlib/pcbfiles/pcboard_dat.h"
#include "pc/host/host.h"

static std::string root;

#define FIELD_ENDS(f) if (strnlen(door.f, sizeof door.f) >= sizeof door.f) abort()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (root.empty()) {
        char tmpl[] = "/tmp/fuzz_dat_XXXXXX";
        root = mkdtemp(tmpl);
    }
    pc::host::reset_empty();
    pc::host::set_drive('C', root.c_str());
    pc::host::set_current('C', "\\");
    pc::host::clock_set_virtual(1000);
    door = {};
    std::string bytes = "PCBoard 14.5\r\n" + std::string((const char*)data, size);
    FILE* f = fopen((root + "/PCBOARD.DAT").c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    strcpy(door.pcboard_dat_path, "PCBOARD.DAT");
    // The reading without the end that a refusal brings.
    const char* refusal = pcboard_dat_load();
    FIELD_ENDS(dat_version);
    FIELD_ENDS(sysop_name);
    FIELD_ENDS(pcbtext_dir);
    FIELD_ENDS(caller_log_path);
    FIELD_ENDS(board_name);
    FIELD_ENDS(event_time);
    FIELD_ENDS(sysop_in);
    FIELD_ENDS(sysop_out);
    if (refusal == nullptr) {
        if (strlen(door.comm_port_name) > 4) abort();
        if (door.cfg_irq == 1 || door.cfg_irq > 15 || door.printer_port > 4 || door.cfg_modem_delay > 255) abort();
        if (door.cfg_color != 0 && (door.cfg_color < 30 || door.cfg_color > 37)) abort();
        if (door.cfg_base_port != 0 && door.cfg_base_port < 0x100) abort();
        if (door.conferences == 0) abort();   // the highest number plus one, never wrapped
    } else if (strlen(refusal) == 0) {
        abort();
    }
    fh_close_all();
    file_free_buffers();
    return 0;
}
