// tests/unit/output/vterm_loader.h: libvterm, an independent terminal emulator, loaded at
// run time so that the build does not depend on it.
#pragma once
#if __has_include(<vterm.h>)
#include <vterm.h>
#include <dlfcn.h>
// Fills a table of function pointers from the shared library on the first call of vterm_api and
// hands out the same table afterwards. Header and library can be absent separately, so users check
// this macro when compiling and the returned pointer when running.
#define HAVE_VTERM_HEADER 1

struct VtermApi {
    // Set only after every symbol was found, so a non-null value marks the table as complete.
    void* lib;
    VTerm* (*new_)(int, int);
    void (*free_)(VTerm*);
    void (*set_utf8)(VTerm*, int);
    VTermScreen* (*obtain_screen)(VTerm*);
    void (*screen_reset)(VTermScreen*, int);
    size_t (*input_write)(VTerm*, const char*, size_t);
    int (*screen_get_cell)(const VTermScreen*, VTermPos, VTermScreenCell*);
    VTermState* (*obtain_state)(VTerm*);
    void (*state_get_cursorpos)(const VTermState*, VTermPos*);
    void (*parser_set_callbacks)(VTerm*, const VTermParserCallbacks*, void*);
};

// Null when the library cannot be loaded.
inline const VtermApi* vterm_api()
{
    static VtermApi api;
    static bool tried;
    // A failed first attempt is remembered too, and later calls return null without another
    // dlopen.
    if (tried) return api.lib ? &api : nullptr;
    tried = true;
    void* lib = dlopen("libvterm.so.0", RTLD_NOW);
    if (!lib) return nullptr;
    bool ok = true;
    auto get = [&](auto& fn, const char* name) {
        // fn is a reference, and the cast needs the plain pointer type.
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
        ok = ok && fn;
    };
    get(api.new_, "vterm_new");
    get(api.free_, "vterm_free");
    get(api.set_utf8, "vterm_set_utf8");
    get(api.obtain_screen, "vterm_obtain_screen");
    get(api.screen_reset, "vterm_screen_reset");
    get(api.input_write, "vterm_input_write");
    get(api.screen_get_cell, "vterm_screen_get_cell");
    get(api.obtain_state, "vterm_obtain_state");
    get(api.state_get_cursorpos, "vterm_state_get_cursorpos");
    get(api.parser_set_callbacks, "vterm_parser_set_callbacks");
    if (ok) api.lib = lib;
    return ok ? &api : nullptr;
}
#endif
