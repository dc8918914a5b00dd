// doorlib/board/prompts/pcbtext.cpp: the board's prompt file PCBTEXT: open and check, read a
// record by number, show it with display flags.
#include "doorlib/board/prompts/pcbtext.h"
#include "doorlib/board/prompts/macro.h"
#include "doorlib/core/state.h"
#include "doorlib/board/prompts/text.h"
#include "doorlib/board/prompts/textfile.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/core/hooks.h"
#include "doorlib/console/output/console.h"
#include "doorlib/board/services/caller_log.h"
#include "doorlib/platform/end/door_end.h"
#include "pc/dos_limits.h"
#include <string.h>

constexpr uint8_t PCBTEXT_MODE = FO_READ | FO_DENY_NONE;


// PC attributes of the colour codes "0" to "7".
static const uint8_t code_attrs[PC_COLOURS] = {0x00, 0x0C, 0x0A, 0x0E, 0x09, 0x0D, 0x0B, 0x0F};

// Ends the door with the file's name and what is wrong with it.
[[noreturn]] static void pcbtext_fail(const char* name, const char* problem)
{
    char message[DOS_PATH_MAX + 64];   // the name and the longest problem (54 characters)
    text_join(message, sizeof message, name, problem, nullptr);
    fatal_exit(message);
}

static bool holds_version(const uint8_t* record, int got)
{
    const int n = (int)sizeof PCBTEXT_VERSION - 1;
    for (int i = 1; i + n <= got; i++)
        if (memcmp(record + i, PCBTEXT_VERSION, (size_t)n) == 0) return true;
    return false;
}

void pcbtext_builtin()
{
    door_hooks.text_read = prompt_read;
    door_hooks.text_show = prompt_show;
}

int pcbtext_open(const char* language)
{
    pcbtext_builtin();
    copy_bounded(prompt_state.language_ext, language, sizeof prompt_state.language_ext);
    char name[DOS_PATH_MAX];
    text_join(name, sizeof name, board_state.pcbtext_dir, "PCBTEXT", prompt_state.language_ext, nullptr);
    int handle = fh_open(name, PCBTEXT_MODE);
    if (handle == -1) pcbtext_fail(name, " is unavailable!");
    uint8_t header[PCBTEXT_RECORD];
    int got = fh_read(handle, header, sizeof header);
    if (!holds_version(header, got)) {
        fh_close(handle);
        pcbtext_fail(name, " is the wrong version!   Run MKTXT145 to convert it.");
    }
    if (fh_seek(handle, 0, FS_FROM_END) < (int32_t)PCBTEXT_RECORD * PCBTEXT_MIN_RECORDS) {
        fh_close(handle);
        pcbtext_fail(name, " needs to be upgraded!  Run MKTXT145.");
    }
    if (prompt_state.pcbtext_handle > 0) fh_close(prompt_state.pcbtext_handle);
    prompt_state.pcbtext_handle = (int16_t)handle;
    return 0;
}

void pcbtext_close()
{
    if (prompt_state.pcbtext_handle <= 0) return;
    fh_close(prompt_state.pcbtext_handle);
    prompt_state.pcbtext_handle = 0;
}

void prompt_fixup(int n, char* raw, PromptRec* rec)
{
    uint8_t code = (uint8_t)(raw[0] - '0');
    // A code outside "0" to "7" keeps the current colour, as "0" does.
    rec->color_attr = code < 8 ? code_attrs[code] : 0;
    memcpy(rec->text, raw + 1, PCBTEXT_RECORD - 1);
    rec->text[PCBTEXT_RECORD - 1] = '\0';
    text_rtrim(rec->text, ' ');
    text_replace_char(rec->text, '~', ' ');
    if (n == PROMPT_DOWNLOAD_PATH || n == PROMPT_UPLOAD_PATH) {
        copy_bounded(rec->text, n == PROMPT_DOWNLOAD_PATH ? "Local Download Path"
                                                          : "Local Upload Path or Filename",
                     sizeof rec->text);
        rec->color_attr = 0x0E;
    }
}

// The runtime's own text of record `n`, as a board's PCBTEXT holds it when nobody
// changed it; a record the runtime does not show is empty.
static void builtin_read(int n, PromptRec* rec)
{
    char raw[PCBTEXT_RECORD];
    memset(raw, ' ', sizeof raw);
    raw[0] = '0';
    for (int i = 0; i < pcbtext_default_count; i++) {
        const PcbTextDefault& d = pcbtext_defaults[i];
        if (d.record != n) continue;
        raw[0] = d.color;
        size_t len = strlen(d.text);
        memcpy(raw + 1, d.text, len < sizeof raw - 1 ? len : sizeof raw - 1);
        break;
    }
    prompt_fixup(n, raw, rec);
}

// The record as PCBTEXT holds it, fixed up, "@OPTEXT@" still in it.
static void record_read(int n, PromptRec* rec)
{
    rec->color_attr = 0;
    rec->text[0] = '\0';
    if (n < 0) return;
    // Without a PCBTEXT a door that a board without one started shows the runtime's own
    // texts; on a PCBoard node (and in GLEANER, which opens none) the record stays empty:
    // no other handle is read in its place.
    if (prompt_state.pcbtext_handle <= 0) {
        if (launch_state.source != LAUNCH_PCBOARD) builtin_read(n, rec);
        return;
    }
    // A failing read of PCBTEXT goes to the file error handler, which shows prompts of
    // its own: those read as empty, so a file that cannot be read cannot recurse.
    if (prompt_state.reading) return;
    char raw[PCBTEXT_RECORD];
    int got = -1;
    prompt_state.reading = 1;
    if (fh_seek(prompt_state.pcbtext_handle, (int32_t)n * PCBTEXT_RECORD, FS_FROM_START) != -1)
        got = fh_read_retry(prompt_state.pcbtext_handle, raw, sizeof raw);
    prompt_state.reading = 0;
    // A record beyond the end of the file reads as empty; a short one as blanks.
    if (got <= 0) return;
    memset(raw + got, ' ', sizeof raw - (size_t)got);
    prompt_fixup(n, raw, rec);
}

void prompt_read(int n, PromptRec* rec)
{
    record_read(n, rec);
    text_replace_first(rec->text, "@OPTEXT@", prompt_state.optext, sizeof rec->text);
}

static void prompt_color(const PromptRec* rec)
{
    if (console_state.graphics && rec->color_attr != 0) set_color(rec->color_attr);
}

// The record is shown with "@OPTEXT@" left to the macros, which print its value as text:
// a file name or a caller's words put there cannot run a macro. The caller log gets the
// record with the text in the macro's place.
void prompt_show(int n, uint16_t flags)
{
    PromptRec rec;
    record_read(n, &rec);
    if (flags & PF_BEEP) beep();
    if (flags & PF_NL_BEFORE) new_line();
    prompt_color(&rec);
    const char* text = rec.text;
    while (*text == ' ') text++;
    if (*text == '%') {
        // "%NAME rest": the file NAME, then the rest; "%NAME+rest": the file alone.
        char name[sizeof rec.text];
        size_t len = strcspn(text + 1, " +");
        memcpy(name, text + 1, len);
        name[len] = '\0';
        text_replace_first(name, "@OPTEXT@", prompt_state.optext, sizeof name);
        display_file(name, DF_ALL);
        if (text[1 + len] == ' ') {
            prompt_color(&rec);
            macro_print(text + 1 + len + 1);
        }
    } else {
        macro_print(text);
    }
    if (flags & PF_NL_AFTER) new_line();
    if (flags & PF_NL_AFTER2) new_line();
    text_replace_first(rec.text, "@OPTEXT@", prompt_state.optext, sizeof rec.text);
    if (flags & PF_LOG_INDENT) caller_log_write(rec.text, LOG_INDENTED);
    else if (flags & PF_LOG) caller_log_write(rec.text, LOG_PLAIN);
}

void prompt_blank(int n)
{
    PromptRec rec;
    prompt_read(n, &rec);
    char blanks[sizeof rec.text + 1];
    size_t len = strlen(rec.text) + 1;
    memset(blanks, ' ', len);
    blanks[len] = '\0';
    print_str(blanks);
}
