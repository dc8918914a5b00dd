// tests/fuzz/fuzz_users_sys.cpp: any bytes as USERS.SYS through the reader with every
// part asked for, then the updater: a file that was read comes back byte for byte, with
// only the header's byte 39 set; a file that was refused is left alone.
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
#include "doorlib/board/pcbfiles/users_sys.h"
#include "doorlib/board/services/memory.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"

static std::string root;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (root.empty()) {
        char tmpl[] = "/tmp/fuzz_users_XXXXXX";
        root = mkdtemp(tmpl);
    }
    pc::host::reset_empty();
    pc::host::machine_reset();
    pc::host::set_drive('C', root.c_str());
    pc::host::set_current('C', "\\");
    pc::host::clock_set_virtual(1000);
    runtime_reset();
    std::string bytes((const char*)data, size);
    FILE* f = fopen((root + "/USERS.SYS").c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    uint16_t flags = size > 0 ? (uint16_t)(data[size - 1] & 0x70) : 0x70;
    int read = users_sys_read(flags);
    for (const char* t : {caller_state.first_name, caller_state.display_name, caller_state.last_on_text})
        if (strnlen(t, 26) >= 26) abort();
    users_sys_update();
    std::ifstream in(root + "/USERS.SYS", std::ios::binary);
    std::string after((std::istreambuf_iterator<char>(in)), {});
    std::string expected = bytes;
    if (read == 0) expected[39] = 1;   // a file that was read holds a whole header
    if (read == 0 && after != expected) abort();
    if (read == -1 && after != bytes) abort();
    fh_close_all();
    file_free_buffers();
    far_free_all();
    mem_free_all();
    return 0;
}
