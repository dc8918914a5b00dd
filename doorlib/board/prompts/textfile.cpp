// doorlib/board/prompts/textfile.cpp: display of text files with security, graphics and
// language variants, macros, the page pause, the caller's abort and "%" includes.
//
// A file shares its line buffer from the heap with the files it includes: a "%" line has
// been used up when the file it names is shown, so the included file may overwrite it.
// A display started while the buffer still holds text to show (a prompt a macro asks for,
// whose record names a file, or a "%" line that line feeds end, followed by more lines in
// the same piece) takes a buffer of its own. Each level holds an open file and its buffer,
// so displays nest at most DISPLAY_DEPTH_MAX deep, however they were started.
#include "doorlib/board/prompts/textfile.h"
#include "doorlib/board/prompts/datetime.h"
#include "doorlib/board/prompts/macro.h"
#include "doorlib/board/prompts/pcbtext.h"
#include "doorlib/core/state.h"
#include "doorlib/board/prompts/text.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/platform/file/lineread.h"
#include "doorlib/console/output/console.h"
#include "pc/crt.h"
#include "pc/dos.h"
#include "pc/dos_limits.h"
#include <string.h>

int is_dos_name(const char* path)
{
    const char* name = strrchr(path, '\\');
    if (name != nullptr) name++;
    else if (path[0] != '\0' && path[1] == ':') name = path + 2;
    else name = path;
    size_t len = strlen(name);
    if (len < 1 || len > 12) return 0;
    const char* dot = strchr(name, '.');
    if (dot == nullptr) return len <= 8;
    return dot - name <= 8 && strlen(dot) <= 4;
}

// A file (not a directory) of exactly this name. A wildcard would let find-first match
// some other file, so a name with one does not exist.
static bool file_exists(const char* name)
{
    if (name[0] == '\0' || strpbrk(name, "*?") != nullptr) return false;
    uint8_t attrib = fh_attributes(name);
    return attrib != 0xFF && !(attrib & pc::DA_DIR);
}

void file_variant_try(char* name, const char* sec, const char* g, const char* lang)
{
    // Each candidate: which suffixes it takes (security, graphics, language).
    static const uint8_t candidates[7] = {7, 5, 3, 1, 6, 4, 2};
    const char* none = "";
    for (uint8_t take : candidates) {
        const char* s = take & 1 ? sec : none;
        const char* gr = take & 2 ? g : none;
        const char* l = take & 4 ? lang : none;
        if (((take & 1) && !*s) || ((take & 2) && !*gr) || ((take & 4) && !*l)) continue;
        // A candidate that does not fit the buffer is skipped, never cut.
        if (strlen(name) + strlen(s) + strlen(gr) + strlen(l) >= VARIANT_NAME_SIZE) continue;
        char candidate[VARIANT_NAME_SIZE];
        text_join(candidate, sizeof candidate, name, s, gr, l, nullptr);
        if (is_dos_name(candidate) && file_exists(candidate)) {
            strcpy(name, candidate);
            return;
        }
    }
    if (!file_exists(name)) name[0] = '\0';
}

void file_variant(char* name, uint8_t flags)
{
    text_rtrim(name, ' ');
    if (name[0] == '\0') return;
    if (strchr(name, '.') != nullptr) {
        if (!file_exists(name)) name[0] = '\0';
        return;
    }
    char sec[NUMBER_TEXT_SIZE] = "";
    if (flags & DF_SECURITY) int_to_str(sec, (int16_t)caller_state.security_level);
    const char* g = (flags & DF_GRAPHICS) && console_state.graphics ? "G" : "";
    const char* lang = (flags & DF_LANGUAGE) && prompt_state.language_ext[0] == '.' ? prompt_state.language_ext : "";
    file_variant_try(name, sec, g, lang);
}

// How a piece of a line that file_read_line gave ends.
enum { PIECE_GOES_ON, PIECE_ENDS_LINE, PIECE_LAST };

// The most a line that starts with "%" can hold and still name a file: such a line is
// kept whole when a piece ends inside it.
constexpr uint16_t INCLUDE_LINE_MAX = DOS_PATH_MAX;

// Shows the open file line by line; DISPLAY_ABORTED when the caller stopped it.
//
// A carriage return or a line feed ends a line (a file written on Unix has line feeds
// alone). A line longer than the buffer comes in pieces and is shown whole, with no line
// end of its own: the end of a piece that could be the start of a macro, of an escape
// sequence or of a "%" line is held and read again in front of the next piece.
static int show_lines(FileRec* file)
{
    char* line = prompt_state.line;
    uint16_t held = 0;        // characters at the start of the buffer, kept from the last piece
    bool line_start = true;   // the buffer's text starts a line
    for (;;) {
        uint16_t room = (uint16_t)(DISPLAY_LINE_SIZE - 1 - held);
        int got = file_read_line(line + held, (uint16_t)(room + 1), file);
        if (got == -1 && held == 0) return DISPLAY_DONE;
        size_t piece = got == -1 ? 0 : strlen(line + held);
        int how = piece == room ? PIECE_GOES_ON : got == 0 ? PIECE_ENDS_LINE : PIECE_LAST;
        char* text = line;
        char* end = line + held + piece;
        held = 0;
        for (;;) {
            char* lf = (char*)memchr(text, '\n', (size_t)(end - text));
            char* stop = lf != nullptr ? lf : end;
            *stop = '\0';
            if (lf == nullptr && how == PIECE_GOES_ON) {
                size_t n = (size_t)(end - text);
                size_t keep;
                if (line_start && text[0] == '%' && n <= INCLUDE_LINE_MAX) keep = n;
                else keep = n - macro_print_part(text);
                if (keep < n) line_start = false;
                memmove(line, end - keep, keep);
                held = (uint16_t)keep;
                break;
            }
            bool line_end = lf != nullptr || how == PIECE_ENDS_LINE;
            if (line_start && text[0] == '%' && prompt_state.depth < DISPLAY_DEPTH_MAX && file_exists(text + 1)) {
                // The included file may use this buffer when nothing in it is left to show.
                prompt_state.including = lf == nullptr || lf + 1 == end;
                // An abort inside the included file stops this one too.
                if (display_file(text + 1, DF_ALL) == DISPLAY_ABORTED) return DISPLAY_ABORTED;
            } else {
                macro_print(text);
                if (line_end) new_line();
            }
            if (console_state.abort_flag) return DISPLAY_ABORTED;
            line_start = line_end;
            if (lf == nullptr) break;
            text = lf + 1;
        }
        if (console_state.abort_flag) return DISPLAY_ABORTED;
        if (got == -1) return DISPLAY_DONE;
    }
}

int display_file(const char* given, uint8_t flags)
{
    bool include = prompt_state.including;
    prompt_state.including = 0;
    char name[VARIANT_NAME_SIZE] = "";
    if (strlen(given) <= DISPLAY_NAME_MAX) {
        strcpy(name, given);
        file_variant(name, flags);
    }
    if (name[0] == '\0') {
        if (given[0] != '\0' && caller_state.user_record == USER_RECORD_SYSOP) {
            optext_set(given);
            prompt_show(PROMPT_FILE_MISSING, PF_BEEP | PF_NL_AFTER | PF_LOG_INDENT);
        }
        return DISPLAY_MISSING;
    }
    if (prompt_state.depth >= DISPLAY_DEPTH_MAX) return DISPLAY_MISSING;
    char* shared = prompt_state.line;
    if (!include) {
        prompt_state.line = (char*)pc::near_alloc(DISPLAY_LINE_SIZE);
        if (prompt_state.line == nullptr) {
            prompt_state.line = shared;
            return DISPLAY_MISSING;
        }
    }
    int result = DISPLAY_MISSING;
    FileRec file = {};
    if (file_open(name, FO_READ | FO_DENY_NONE, &file) == 0) {
        set_default_color();
        console_state.abort_allowed = 1;
        console_state.abort_flag = 0;
        prompt_state.depth++;
        result = show_lines(&file);
        prompt_state.depth--;
        file_close(&file);
        console_state.abort_allowed = 1;
        abort_reset();
    }
    if (!include) {
        pc::near_free(prompt_state.line);
        prompt_state.line = shared;
    }
    return result;
}
