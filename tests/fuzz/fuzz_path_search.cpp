// tests/fuzz/fuzz_path_search.cpp: any PATH, program name and current directory through
// the shell's program search: path_search, path_token and the search that Exec is given
// its program by (the current directory, then PATH, trying .COM and .EXE for a name
// without an extension). Nothing may be written past the name buffer or the 512-byte
// candidates; a name found is a file (not a directory) that fits its buffer; for a name
// with an extension and no directory both searches find the same file; the directory the
// shell saves is the one it restores.
//
// Input: a byte of choices (the current directory, the name buffer's size), then PATH up
// to a line feed, then the name.
#include "doorlib/board/runtime.h"
#include "doorlib/board/services/shell.cpp"
#include <stdint.h>
#include <stddef.h>
#include <string>
#include <sys/stat.h>
#include "pc/host/host.h"

// Splits each input at its first newline into a PATH and a program name, runs path_search on a
// name buffer with guard bytes, then walks the same PATH with path_token. The host directory
// behind C: is built on the first run and kept in root, so every later input searches the same
// BIN/TOOL.EXE.
static std::string root;

static void touch(const std::string& name)
{
    FILE* f = fopen((root + name).c_str(), "w");
    if (f) fclose(f);
}

static void setup_once()
{
    if (!root.empty()) return;
    char tmpl[] = "/tmp/fuzz_path_XXXXXX";
    root = mkdtemp(tmpl);
    for (const char* d : {"/BIN", "/SUB", "/SUB/DEEP", "/DIR.EXE", "/BIN/TOOL"}) mkdir((root + d).c_str(), 0644 | 0111);
    for (const char* f : {"/BIN/TOOL.EXE", "/BIN/RUN.COM", "/SUB/RUN.EXE", "/SUB/DEEP/TOOL.COM", "/README.TXT", "/RUN"})
        touch(f);
}

static bool is_file(const char* dos_name)
{
    uint8_t a = fh_attributes(dos_name);
    return a != 0xFF && !(a & pc::DA_DIR);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    setup_once();
    uint8_t choice = data[0];
    std::string input((const char*)data + 1, size - 1);
    input = input.substr(0, strnlen(input.c_str(), input.size()));
    size_t cut = input.find('\n');
    std::string path = input.substr(0, cut);
    std::string name = cut == std::string::npos ? "TOOL.EXE" : input.substr(cut + 1);
    setenv("PATH", path.c_str(), 1);
    pc::host::reset_empty();
    pc::host::set_drive('C', root.c_str());
    pc::host::set_drive('D', (root + "/SUB").c_str());
    static const char* const currents[] = {"\\", "\\BIN", "\\SUB", "\\SUB\\DEEP"};
    pc::host::set_current('C', currents[choice & 3]);
    pc::host::set_current('D', "\\");
    if (choice & 4) pc::host::set_current('D', "\\DEEP");
    runtime_reset();
    shell = ShellState{};

    // path_search in a buffer of the shell's command size or of a candidate's.
    size_t room = (choice & 8) ? SHELL_PATH_BUFFER : SHELL_COMMAND;
    std::string buffer(room + 8, '\x5A');
    copy_bounded(&buffer[0], name.c_str(), room);
    int found = path_search(&buffer[0], room);
    for (size_t i = room; i < buffer.size(); i++)
        if ((uint8_t)buffer[i] != 0x5A) abort();
    size_t len = strnlen(buffer.c_str(), room);
    if (len >= room) abort();
    if (found == 0 && !is_file(buffer.c_str())) abort();
    if (found != 0 && strcmp(buffer.c_str(), name.substr(0, room - 1).c_str()) != 0) abort();

    // What Exec would be given.
    char program[SHELL_PATH_BUFFER + 8];
    memset(program, 0x5A, sizeof program);
    locate_program(program, SHELL_PATH_BUFFER, name.c_str());
    for (size_t i = SHELL_PATH_BUFFER; i < sizeof program; i++)
        if ((uint8_t)program[i] != 0x5A) abort();
    if (strnlen(program, SHELL_PATH_BUFFER) >= (size_t)SHELL_PATH_BUFFER) abort();
    bool located = strcmp(program, name.substr(0, SHELL_PATH_BUFFER - 1).c_str()) != 0 || is_file(program);
    if (located && !is_file(program)) abort();
    if (room == (size_t)SHELL_PATH_BUFFER && has_extension(name.c_str()) && !has_directory(name.c_str()) &&
        name.size() < (size_t)SHELL_PATH_BUFFER) {
        bool same = (found == 0) == located && (found != 0 || strcmp(buffer.c_str(), program) == 0);
        if (!same) {
            fprintf(stderr, "path_search [%s] %d, Exec's search [%s]\n", buffer.c_str(), found, program);
            abort();
        }
    }

    char tokens[SHELL_PATH_BUFFER];
    copy_bounded(tokens, path.c_str(), sizeof tokens);
    size_t total = 0, count = 0;
    for (char* t = path_token(tokens); t; t = path_token(nullptr)) {
        if (t < tokens || t >= tokens + sizeof tokens) abort();
        total += strlen(t) + 1;
        if (total > sizeof tokens + 1 || ++count > sizeof tokens) abort();
    }

    // The drive and directory the shell saves come back after a child moved them.
    uint8_t drive = pc::dos_current_drive();
    char before[DOS_CWD_MAX];
    if (pc::dos_getcwd(0, before) != 0) abort();
    shell_save_dir();
    pc::dos_select_drive((uint8_t)((choice & 16) ? 3 : 2));
    pc::dos_chdir(name.c_str());
    shell_restore_dir();
    char after[DOS_CWD_MAX];
    if (pc::dos_current_drive() != drive || pc::dos_getcwd(0, after) != 0 || strcmp(before, after) != 0) abort();
    shell.spawn_error = choice;
    shell_report(-1);
    if (strlen(exec_error_text()) > 40) abort();
    return 0;
}
