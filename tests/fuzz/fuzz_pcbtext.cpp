// tests/fuzz/fuzz_pcbtext.cpp: any PCBTEXT of any language, and any text files its "%"
// records name, through pcbtext_open's checks, prompt_read, prompt_fixup and prompt_show.
// A file that is missing, of another version or too short must end the door with code
// 99 (checked in a child process); one that passes is opened. Every record read is a
// colour the door knows and a text of at most 79 characters (from the raw record: its
// trailing blanks dropped and each "~" a blank), empty beyond the end of the file;
// showing it, with any display flags, must end, give back every handle and buffer, and
// leave no display under way.
//
// Input: a byte of choices (the file as given, or a version record and blank records to
// the minimum size around the input's records; the language; the record numbers), the
// text for "@OPTEXT@" up to a 0xFF byte, the display files A and B each up to a 0xFF
// byte, then the records of 80 bytes.
#include <errno.h>
#include <stdint.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include "doorlib/board/runtime.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/platform/video/video.h"
#include "doorlib/board/prompts/pcbtext.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/end/door_end.h"
#include "pc/far.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"
#include "tests/fuzz/input_parts.h"
#include "tests/support/local_screen.h"

static std::string root;

static void write_file(const std::string& name, const std::string& bytes)
{
    FILE* f = fopen((root + "/" + name).c_str(), "wb");
    if (!f) abort();
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

static bool holds_version(const std::string& file)
{
    std::string head = file.substr(0, PCBTEXT_RECORD);
    return head.find(PCBTEXT_VERSION, 1) != std::string::npos;
}

static const uint8_t COLOURS[] = {0x00, 0x0C, 0x0A, 0x0E, 0x09, 0x0D, 0x0B, 0x0F};

static void check_record(const PromptRec& rec)
{
    size_t len = strnlen(rec.text, sizeof rec.text);
    if (len >= sizeof rec.text) abort();
    if (!memchr(COLOURS, rec.color_attr, sizeof COLOURS)) abort();
}

static const char* expected_problem;

static void child_exit(int status, void*)
{
    std::string screen;
    for (int row = 0; row < 3; row++) {
        char text[81];
        pc::host::video_row_text(row, text);
        screen += text;
    }
    _exit(screen.find(expected_problem) != std::string::npos ? status : 1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    if (root.empty()) {
        char tmpl[] = "/tmp/fuzz_pcbtext_XXXXXX";
        root = mkdtemp(tmpl);
    }
    uint8_t choice = data[0];
    data++;
    size--;
    std::string optext = take_part(data, size), file_a = take_part(data, size), file_b = take_part(data, size);
    std::string records((const char*)data, size);

    static const char* const languages[] = {"", ".SPA", ".D", ".ENG"};
    const char* language = languages[(choice >> 2) & 3];
    std::string file;
    bool as_given = (choice & 3) == 0;
    if (as_given) {
        file = records;
    } else {
        file = std::string("714.50") + std::string(74, ' ') + records;
        if ((choice & 3) != 3 && file.size() < (size_t)PCBTEXT_RECORD * PCBTEXT_MIN_RECORDS)
            file.resize((size_t)PCBTEXT_RECORD * PCBTEXT_MIN_RECORDS, ' ');
    }
    for (const char* l : languages) remove((root + "/PCBTEXT" + l).c_str());
    bool missing = as_given && file.empty();
    if (!missing) write_file(std::string("PCBTEXT") + language, file);
    write_file("A", file_a);
    write_file("B", file_b);

    // Nothing of the last input stays open: the file layer's table and buffers as at start.
    fh_close_all();
    file_free_buffers();
    pc::host::machine_reset();
    pc::host::reset_empty();
    pc::host::set_drive('C', root.c_str());
    pc::host::set_current('C', "\\");
    pc::host::clock_set_virtual(1000);
    runtime_reset();
    local_screen_open();
    console_state.display_on = 1;
    port_state.mode = 1;
    console_state.page_length = 250;
    caller_state.security_level = 10;
    console_state.graphics = choice >> 4 & 1;
    copy_bounded(board_state.pcbtext_dir, (choice & 0x20) ? "C:\\" : "", sizeof board_state.pcbtext_dir);
    optext_set(optext.c_str());
    // What @OPTEXT@ stands for is the input's own text (cut to fit), not what a reset left.
    if (std::string(optext.c_str()).substr(0, sizeof prompt_state.optext - 1) != prompt_state.optext) abort();

    bool fit = !missing && holds_version(file) && file.size() >= (size_t)PCBTEXT_RECORD * PCBTEXT_MIN_RECORDS;
    if (!fit) {
        // The door ends: in a child, so that this process goes on.
        pid_t child = fork();
        if (child < 0) abort();
        if (child == 0) {
            // Runs before the fuzzer's own exit-time report: the door's code, when the
            // screen tells what is wrong.
            expected_problem = missing ? "unavailable" : !holds_version(file) ? "wrong version" : "upgraded";
            on_exit(child_exit, nullptr);
            pcbtext_open(language);
            _exit(0);
        }
        int status = 0;
        pid_t got;
        while ((got = waitpid(child, &status, 0)) < 0 && errno == EINTR) {}   // the fuzzer's timer
        if (got != child || !WIFEXITED(status) || WEXITSTATUS(status) != EXIT_FATAL) {
            fprintf(stderr, "an unfit PCBTEXT (%zu bytes) did not end the door with code 99\n", file.size());
            abort();
        }
        return 0;
    }
    if (pcbtext_open(language) != 0 || prompt_state.pcbtext_handle <= 0) abort();

    // The raw records through the fix-ups, each record number once with the input's bytes.
    char raw[PCBTEXT_RECORD];
    PromptRec rec;
    for (size_t at = 0; at + PCBTEXT_RECORD <= records.size() && at < 8 * PCBTEXT_RECORD; at += PCBTEXT_RECORD) {
        memcpy(raw, records.data() + at, sizeof raw);
        int n = (uint8_t)raw[0] % 2 ? PROMPT_DOWNLOAD_PATH : (int)(at / PCBTEXT_RECORD);
        // The text as stored, its blanks at the end dropped; a "~" stands for a blank that stays.
        std::string text(raw + 1, strnlen(raw + 1, sizeof raw - 1));
        while (!text.empty() && text.back() == ' ') text.pop_back();
        for (char& c : text) if (c == '~') c = ' ';
        prompt_fixup(n, raw, &rec);
        check_record(rec);
        if (n != PROMPT_DOWNLOAD_PATH && text != rec.text) abort();
    }

    size_t heap = pc::host::heap_in_use();
    int32_t records_in_file = (int32_t)(file.size() / PCBTEXT_RECORD);
    const uint8_t* numbers = (const uint8_t*)records.data();
    for (size_t i = 0; i < 6 && i < records.size(); i++) {
        int n = 1 + (numbers[i] % 4 == 0 ? records_in_file + numbers[i] : numbers[i] % (records.size() / 80 + 2));
        prompt_read(n, &rec);
        check_record(rec);
        if (n >= records_in_file + (file.size() % PCBTEXT_RECORD ? 1 : 0) && (rec.text[0] || rec.color_attr)) abort();
        uint16_t flags = (uint16_t)((numbers[i] & 0xE0) | (numbers[i] & 0x10 ? PF_BEEP : 0));
        prompt_show(n, flags);
        if (prompt_state.depth != 0 || prompt_state.line != nullptr || prompt_state.reading) abort();
        if (pc::host::heap_in_use() != heap) abort();
    }
    for (int h = 5; h <= FH_MAX_HANDLE; h++)
        if (h != prompt_state.pcbtext_handle && files.open_names[h][0] != '\0') abort();
    pcbtext_close();
    if (prompt_state.pcbtext_handle != 0) abort();
    prompt_read(1, &rec);
    if (rec.text[0] || rec.color_attr) abort();
    pc::host::reset_empty();
    return 0;
}
