// tests/fuzz/fuzz_pcboard_dat.cpp: finding PCBOARD.DAT from any environment (PCBDAT,
// PCBDRIVE, PCBDIR, COMSPEC, PCB), then any bytes after a version line as the file found,
// through its reader.
//
// The file in the current directory comes first, else the one PCBDAT names if it exists;
// without a file to read the door ends with code 99, as it does when PCBDRIVE and PCBDIR
// make a path longer than its field (both checked in a child process). The exchange directory is
// PCBDRIVE and PCBDIR with one closing backslash, the command interpreter COMSPEC cut to
// its field (COMMAND.COM without it), and "/NMT" in PCB skips DoubleDOS. Every text field
// read ends within its size and the port name within four, and a file taken has every
// number within its range.
//
// Input: a byte of choices (bit 0: a PCBOARD.DAT in the current directory; bits 1 to 5:
// which of the variables are set; bit 6: an end of the door is checked), the five
// variables' values each up to a 0xFF byte, then the file's lines.
#include <errno.h>
#include <stdint.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/board/pcbfiles/pcboard_dat.h"
#include "doorlib/platform/end/door_end.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"
#include "tests/fuzz/input_parts.h"

static std::string root;

#define FIELD_ENDS(f) if (strnlen(board_state.f, sizeof board_state.f) >= sizeof board_state.f) abort()

static const char* const VARIABLES[] = {"PCBDAT", "PCBDRIVE", "PCBDIR", "COMSPEC", "PCB"};

// A regular file at the host path that a DOS name stands for.
static bool host_file(const char* dos_name)
{
    char host[4096];
    struct stat st;
    return pc::host::host_path_of(dos_name, host, sizeof host) && stat(host, &st) == 0 && S_ISREG(st.st_mode);
}

static void in_child_ends_with_99(void (*run)())
{
    pid_t child = fork();
    if (child < 0) abort();
    if (child == 0) {
        run();
        _exit(0);
    }
    int status = 0;
    pid_t got;
    while ((got = waitpid(child, &status, 0)) < 0 && errno == EINTR) {}   // the fuzzer's timer
    if (got != child || !WIFEXITED(status) || WEXITSTATUS(status) != EXIT_FATAL) {
        fprintf(stderr, "the door did not end with code 99\n");
        abort();
    }
}

static void on_exit_keep_code(int status, void*) { _exit(status); }

static void find_in_child()
{
    // Runs before the fuzzer's own exit-time report, which would change the code.
    // A PCBDAT that names a directory passes the search and ends the door at the read.
    on_exit(on_exit_keep_code, nullptr);
    pcboard_dat_find();
    pcboard_dat_read();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    if (root.empty()) {
        char tmpl[] = "/tmp/fuzz_dat_XXXXXX";
        root = mkdtemp(tmpl);
        mkdir((root + "/NODE").c_str(), 0755);
        mkdir((root + "/PCB").c_str(), 0755);
    }
    uint8_t choice = data[0];
    data++;
    size--;
    std::string values[5];
    for (int i = 0; i < 5; i++) {
        values[i] = take_text(data, size);
        if (choice & (2 << i)) setenv(VARIABLES[i], values[i].c_str(), 1);
        else unsetenv(VARIABLES[i]);
    }
    std::string bytes = "PCBoard 14.5\r\n" + std::string((const char*)data, size);
    for (const char* name : {"/PCB/BOARD.DAT", "/NODE/PCBOARD.DAT"}) {
        FILE* f = fopen((root + name).c_str(), "wb");
        if (!f) abort();
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    if (!(choice & 1)) remove((root + "/NODE/PCBOARD.DAT").c_str());

    pc::host::reset_empty();
    pc::host::set_drive('C', root.c_str());
    pc::host::set_current('C', "\\NODE");
    pc::host::clock_set_virtual(1000);
    runtime_reset();

    const char* named = getenv("PCBDAT");
    bool here = choice & 1;
    bool by_name = !here && named && strlen(named) < sizeof board_state.pcboard_dat_path && host_file(named);
    std::string exchange;
    bool exchange_fits = true;
    if (by_name && getenv("PCBDRIVE")) {
        const char* dir = getenv("PCBDIR");
        exchange = std::string(getenv("PCBDRIVE")) + (dir ? dir : "");
        exchange_fits = strlen(getenv("PCBDRIVE")) + (dir ? strlen(dir) + 1 : 0) < sizeof board_state.pcb_dir;
        if (dir && !exchange.empty() && exchange.back() != '\\') exchange += '\\';
    }
    if (!(here || by_name) || !exchange_fits) {
        // A child costs more than a run: only inputs that ask for it (bit 6) take one.
        if (choice & 0x40) in_child_ends_with_99(find_in_child);
        return 0;
    }
    pcboard_dat_find();
    const char* comspec = getenv("COMSPEC");
    if (std::string(board_state.comspec) != std::string(comspec ? comspec : "COMMAND.COM").substr(0, sizeof board_state.comspec - 1))
        abort();
    const char* pcb = getenv("PCB");
    if (machine_state.mt_skip_doubledos != (pcb && strstr(pcb, "/NMT") ? 1 : 0)) abort();
    if (std::string(board_state.pcboard_dat_path) != (here ? "PCBOARD.DAT" : named)) abort();
    if (std::string(board_state.pcb_dir) != exchange) {
        fprintf(stderr, "exchange directory [%s], not [%s]\n", board_state.pcb_dir, exchange.c_str());
        abort();
    }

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
        if (strlen(board_state.comm_port_name) > 4) abort();
        if (board_state.cfg_irq == 1 || board_state.cfg_irq > 15 || board_state.printer_port > 4 || board_state.cfg_modem_delay > 255) abort();
        if (board_state.cfg_color != 0 && (board_state.cfg_color < 30 || board_state.cfg_color > 37)) abort();
        if (board_state.cfg_base_port != 0 && board_state.cfg_base_port < 0x100) abort();
        if (board_state.conferences == 0) abort();   // the highest number plus one, never wrapped
    } else if (strlen(refusal) == 0) {
        abort();
    }
    fh_close_all();
    file_free_buffers();
    return 0;
}
