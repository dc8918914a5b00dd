// tests/fuzz/fuzz_path_search.cpp: any PATH (and program name) through path_search and
// path_token. Nothing may be written past the 66-byte name buffer or the 512-byte
// candidates; a name found must exist and fit its buffer.
#include <stdint.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include "doorlib/doorstate.h"
#include "doorlib/file/fileio.h"
#include "doorlib/services/shell.h"
#include "pc/host/host.h"

// Splits each input at its first newline into a PATH and a program name, runs path_search on a
// name buffer with guard bytes, then walks the same PATH with path_token. The host directory
// behind C: is built on the first run and kept in root, so every later input searches the same
// BIN/TOOL.EXE.
static std::string root;

static void setup_once()
{
    if (!root.empty()) return;
    char tmpl[] = "/tmp/fuzz_path_XXXXXX";
    root = mkdtemp(tmpl);
    mkdir((root + "/BIN").c_str(), 0755);
    FILE* f = fopen((root + "/BIN/TOOL.EXE").c_str(), "w");
    if (f) fclose(f);
    pc::host::reset_empty();
    pc::host::set_drive('C', root.c_str());
    pc::host::set_current('C', "\\");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setup_once();
    std::string input((const char*)data, size);
    // Cuts at the first NUL, because setenv and copy_bounded take C strings and would stop there
    // anyway.
    input = input.substr(0, strnlen(input.c_str(), input.size()));
    size_t cut = input.find('\n');
    std::string path = input.substr(0, cut);
    std::string name = cut == std::string::npos ? "TOOL.EXE" : input.substr(cut + 1);
    setenv("PATH", path.c_str(), 1);

    // The eight bytes past SHELL_COMMAND keep 0x5A, so a write beyond the size passed to
    // path_search shows.
    char buffer[SHELL_COMMAND + 8];
    memset(buffer, 0x5A, sizeof buffer);
    copy_bounded(buffer, name.c_str(), SHELL_COMMAND);
    int found = path_search(buffer, SHELL_COMMAND);
    for (size_t i = SHELL_COMMAND; i < sizeof buffer; i++)
        if ((uint8_t)buffer[i] != 0x5A) abort();
    size_t len = strnlen(buffer, SHELL_COMMAND);
    if (len >= (size_t)SHELL_COMMAND) abort();
    if (found == 0) {
        uint8_t a = fh_attributes(buffer);
        if (a == 0xFF) abort();
    }

    char tokens[SHELL_PATH_BUFFER];
    copy_bounded(tokens, path.c_str(), sizeof tokens);
    size_t total = 0;
    // As with strtok, the first call takes the buffer and null continues in it.
    for (char* t = path_token(tokens); t; t = path_token(nullptr)) {
        if (t < tokens || t >= tokens + sizeof tokens) abort();
        total += strlen(t) + 1;
        if (total > sizeof tokens + 1) abort();
    }
    return 0;
}
