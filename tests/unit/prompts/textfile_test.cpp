// tests/unit/prompts/textfile_test.cpp: text files: the variant order, 8.3 names, the
// display with macros and line ends, "%" includes and their bound, the caller's abort.
#include "tests/unit/prompts/prompts_fixture.h"
#include "pc/host/host.h"
#include "doorlib/console/output/console.h"

using TextFile = PromptsTest;

// Only the part after the last backslash or colon counts, with at most 8 characters before the dot
// and 3 after it. A long directory name therefore passes, "WELCOME10" with 9 letters does not, and
// a path that ends in a colon or backslash has no name at all. A lone dot is accepted.
TEST(DosName, LastElementIsAnEightThreeName)
{
    struct Case {
        const char* path;
        int valid;
    } cases[] = {
        {"NEWS", 1},          {"WELCOME1", 1},      {"WELCOME10", 0},    {"NEWS.SPA", 1},
        {"NEWS20G.SPA", 1},   {"NEWS.SPAN", 0},     {"NEWSNEWS1.A", 0},  {"C:NEWS", 1},
        {"C:", 0},            {"C:\\DIR\\", 0},     {"", 0},             {"C:\\LONGDIRNAME\\N.T", 1},
        {".", 1},             {"C:\\X\\ABCDEFGH.IJK", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(is_dos_name(c.path), c.valid) << c.path;
}

TEST_F(TextFile, VariantsInTheirOrder)
{
    caller_state.security_level = 20;
    console_state.graphics = 1;
    copy_bounded(prompt_state.language_ext, ".SPA", sizeof prompt_state.language_ext);
    const char* family[] = {"NEWS20G.SPA", "NEWS20.SPA", "NEWS20G", "NEWS20",
                            "NEWSG.SPA",   "NEWS.SPA",   "NEWSG",   "NEWS"};
    // With the members from k on present, member k is the one chosen.
    for (int k = 0; k < 8; k++) {
        for (int i = 0; i < 8; i++) std::filesystem::remove(root + "/" + family[i]);
        for (int i = k; i < 8; i++) put(family[i], "x");
        char name[VARIANT_NAME_SIZE] = "C:\\NEWS  ";
        file_variant(name, DF_ALL);
        EXPECT_EQ(std::string(name), std::string("C:\\") + family[k]) << k;
    }
    // Flags and the door's state limit the suffixes tried.
    for (const char* f : family) put(f, "x");
    char name[VARIANT_NAME_SIZE] = "C:\\NEWS";
    file_variant(name, DF_SECURITY | DF_LANGUAGE);
    EXPECT_STREQ(name, "C:\\NEWS20.SPA");
    console_state.graphics = 0;
    strcpy(name, "C:\\NEWS");
    file_variant(name, DF_ALL);
    EXPECT_STREQ(name, "C:\\NEWS20.SPA") << "no G variant without graphics";
    prompt_state.language_ext[0] = '\0';
    strcpy(name, "C:\\NEWS");
    file_variant(name, DF_ALL);
    EXPECT_STREQ(name, "C:\\NEWS20");
    strcpy(name, "C:\\NONE");
    file_variant(name, DF_ALL);
    EXPECT_STREQ(name, "");
    strcpy(name, "   ");
    file_variant(name, DF_ALL);
    EXPECT_STREQ(name, "");
}

TEST_F(TextFile, NamesWithADotAndTheEightThreeLimit)
{
    caller_state.security_level = 10;
    console_state.graphics = 1;
    put("WELCOME10", "x");
    put("WELCOME", "x");
    char name[VARIANT_NAME_SIZE] = "WELCOME";
    file_variant(name, DF_ALL);
    EXPECT_STREQ(name, "WELCOME") << "WELCOME10 is no 8.3 name";
    put("WELCOMEG", "x");
    strcpy(name, "WELCOME");
    file_variant(name, DF_ALL);
    EXPECT_STREQ(name, "WELCOMEG");

    put("README.TXT", "x");
    put("README10.TXT", "x");
    strcpy(name, "README.TXT");
    file_variant(name, DF_ALL);
    EXPECT_STREQ(name, "README.TXT");
    std::filesystem::create_directory(root + "/DIR.X");
    put("DIR.X/NEWS", "x");
    put("DIR.X/NEWSG", "x");
    strcpy(name, "C:\\DIR.X\\NEWS");
    file_variant(name, DF_ALL);
    EXPECT_STREQ(name, "C:\\DIR.X\\NEWS") << "a dot in a directory: no variants";
    strcpy(name, "NE?S");
    file_variant(name, DF_ALL);
    EXPECT_STREQ(name, "") << "a wildcard names no file";
    std::filesystem::create_directory(root + "/HELPG");
    put("HELP", "x");
    strcpy(name, "HELP");
    file_variant(name, DF_ALL);
    EXPECT_STREQ(name, "HELP") << "a directory is no variant";
}

TEST_F(TextFile, CandidatesTooLongForTheBufferAreSkipped)
{
    caller_state.security_level = 20;
    console_state.graphics = 1;
    copy_bounded(prompt_state.language_ext, ".SPA", sizeof prompt_state.language_ext);
    std::string host = root, dos = "C:";
    for (int i = 0; i < 6; i++) {
        host += "/DIRNAME" + std::to_string(i);
        dos += "\\DIRNAME" + std::to_string(i);
        std::filesystem::create_directory(host);
    }
    dos += "\\NEWS";
    ASSERT_EQ(dos.size(), 61u);
    std::string rel = host.substr(root.size() + 1);
    put(rel + "/NEWS20G.SPA", "x");        // 68 characters: one too many for the buffer
    put(rel + "/NEWS20G", "x");
    char name[VARIANT_NAME_SIZE + 8];
    memset(name, '#', sizeof name);
    strcpy(name, dos.c_str());
    file_variant(name, DF_ALL);
    EXPECT_EQ(std::string(name), dos + "20G");
    EXPECT_EQ(name[VARIANT_NAME_SIZE], '#');
}

TEST_F(TextFile, ShowsLinesWithMacrosAndLineEnds)
{
    caller(false);
    copy_bounded(caller_state.first_name, "Ann", sizeof caller_state.first_name);
    put("HELLO", "Hi @FIRST@\r\n\r\nlast line");
    EXPECT_EQ(display_file("HELLO", DF_ALL), DISPLAY_DONE);
    EXPECT_EQ(sent(), "Hi Ann\r\n\r\nlast line");
    put("EMPTY", "");
    EXPECT_EQ(display_file("EMPTY", DF_ALL), DISPLAY_DONE);
    EXPECT_EQ(sent(), "");
    put("STOP", "one\r\n\x1Atwo\r\n");
    EXPECT_EQ(display_file("STOP", DF_ALL), DISPLAY_DONE);
    EXPECT_EQ(sent(), "one\r\n");
    EXPECT_EQ(console_state.abort_allowed, 1);
    EXPECT_EQ(display_file("", DF_ALL), DISPLAY_MISSING);
    EXPECT_EQ(display_file(std::string(66, 'A').c_str(), DF_ALL), DISPLAY_MISSING);
}

TEST_F(TextFile, AMissingFileIsReportedToTheSysopOnly)
{
    PcbTextWriter w;
    w.set(PROMPT_FILE_MISSING, '0', "Missing: @OPTEXT@");
    open_pcbtext(w);
    caller(false);
    caller_state.user_record = 5;
    EXPECT_EQ(display_file("NOFILE", DF_ALL), DISPLAY_MISSING);
    EXPECT_EQ(sent(), "");
    caller_state.user_record = 1;
    EXPECT_EQ(display_file("NOFILE", DF_ALL), DISPLAY_MISSING);
    EXPECT_EQ(sent(), "\aMissing: NOFILE\r\n");
}

TEST_F(TextFile, PercentLinesIncludeFiles)
{
    caller(false);
    console_state.graphics = 0;
    put("MAIN", "top\r\n%C:\\PART\r\n%C:\\ONLY\r\n%C:\\NONE\r\nend\r\n");
    put("PART", "part line\r\n");
    put("ONLYG", "a variant only\r\n");
    EXPECT_EQ(display_file("MAIN", DF_ALL), DISPLAY_DONE);
    EXPECT_EQ(sent(), "top\r\npart line\r\n%C:\\ONLY\r\n%C:\\NONE\r\nend\r\n");
}

TEST_F(TextFile, AFileThatIncludesItselfStopsAtTheBound)
{
    caller(false);
    put("SELF", "in\r\n%C:\\SELF\r\nout\r\n");
    size_t heap = pc::host::heap_in_use();
    EXPECT_EQ(display_file("C:\\SELF", DF_ALL), DISPLAY_DONE);
    std::string expected;
    // Each level shows "in" and then opens the next. At the deepest one the include is refused and
    // its line shown as text; after that the levels finish one by one, each with its "out".
    for (int i = 0; i < DISPLAY_DEPTH_MAX; i++) expected += "in\r\n";
    expected += "%C:\\SELF\r\n";
    for (int i = 0; i < DISPLAY_DEPTH_MAX; i++) expected += "out\r\n";
    EXPECT_EQ(sent(), expected);
    EXPECT_EQ(pc::host::heap_in_use(), heap) << "buffers given back";
    EXPECT_EQ(prompt_state.depth, 0);
    // Handles 0 to 4 belong to the DOS standard devices, so files opened by the door start at 5.
    for (int h = 5; h <= FH_MAX_HANDLE; h++) EXPECT_STREQ(files.open_names[h], "") << h;

    // Through another file as well.
    put("PING", "ping\r\n%C:\\PONG\r\n");
    put("PONG", "pong\r\n%C:\\PING\r\n");
    EXPECT_EQ(display_file("C:\\PING", DF_ALL), DISPLAY_DONE);
    // The bound counts levels and not repeats of a name: four files are shown, two of each, before
    // the next include stays text.
    EXPECT_EQ(sent(), "ping\r\npong\r\nping\r\npong\r\n%C:\\PING\r\n");
}

TEST_F(TextFile, CtrlKStopsAfterTheCurrentLine)
{
    caller(false);
    put("LONG", "one\r\ntwo\r\nthree\r\n");
    type_now("\x0b");
    EXPECT_EQ(display_file("LONG", DF_ALL), DISPLAY_ABORTED);
    EXPECT_EQ(sent(), "one\r\n");
    EXPECT_EQ(console_state.abort_flag, 0);
    EXPECT_EQ(console_state.abort_allowed, 1);

    // An abort inside an included file ends the whole display.
    put("OUTER", "%C:\\LONG\r\nafter\r\n");
    type_now("\x0b");
    EXPECT_EQ(display_file("OUTER", DF_ALL), DISPLAY_ABORTED);
    EXPECT_EQ(sent(), "one\r\n");
    EXPECT_EQ(console_state.abort_flag, 0);

    // @QOFF@ in a file keeps the caller from stopping it, and is undone afterwards.
    put("QUIET", "@QOFF@one\r\ntwo\r\n");
    type_now("\x0b");
    EXPECT_EQ(display_file("QUIET", DF_ALL), DISPLAY_DONE);
    EXPECT_EQ(sent(), "one\r\ntwo\r\n");
    EXPECT_EQ(console_state.abort_allowed, 1);
}

// The line editor's prompt for @WAIT@ shows its record, which names a text file.
static int prompt_shows_record(char* out, int record, int, uint16_t, uint16_t, const uint8_t*)
{
    prompt_show(record, 0);
    // An empty answer, so @WAIT@ goes on as if only Enter had been pressed.
    out[0] = '\0';
    return 0;
}

TEST_F(TextFile, APromptInsideALineShowsItsOwnFile)
{
    PcbTextWriter w;
    w.set(PROMPT_ENTER, '0', "%C:\\INNER");
    open_pcbtext(w);
    caller(false);
    door_hooks.more_input = prompt_shows_record;
    put("OUTER", "before @WAIT@ after the prompt\r\nnext\r\n");
    put("INNER", "inner\r\n");
    EXPECT_EQ(display_file("OUTER", DF_ALL), DISPLAY_DONE);
    EXPECT_EQ(sent(), "before inner\r\n after the prompt\r\nnext\r\n");

    // A record that shows a file with the same prompt again stops at the bound.
    put("INNER", "again @WAIT@\r\n");
    size_t heap = pc::host::heap_in_use();
    EXPECT_EQ(display_file("OUTER", DF_ALL), DISPLAY_DONE);
    std::string expected = "before ";
    for (int i = 1; i < DISPLAY_DEPTH_MAX; i++) expected += "again ";
    // At the bound the record shows nothing, and the wait erases what its line holds.
    for (int i = 0; i < 7 + 6 * (DISPLAY_DEPTH_MAX - 1); i++) expected += "\b \b";
    for (int i = 1; i < DISPLAY_DEPTH_MAX; i++) expected += "\r\n";
    expected += " after the prompt\r\nnext\r\n";
    EXPECT_EQ(sent(), expected);
    EXPECT_EQ(pc::host::heap_in_use(), heap);
    EXPECT_EQ(prompt_state.depth, 0);
}

// The more question: notes where it was asked, starts the page again as the line
// editor's prompt does, and answers with `more_answer`.
static std::string more_log;
static const char* more_answer = "";
static int answer_more(char* out, int record, int, uint16_t, uint16_t, const uint8_t*)
{
    more_log += "[more " + std::to_string(record) + " after " + std::to_string(console_state.line_count) + "]";
    console_state.line_count = 0;
    strcpy(out, more_answer);
    return 0;
}

TEST_F(TextFile, ThePagePauseCountsAcrossIncludedFiles)
{
    caller(false);
    console_state.page_pause = 1;
    console_state.page_length = 3;
    console_state.line_count = 0;
    door_hooks.more_input = answer_more;
    more_log.clear();
    more_answer = "";
    put("PAGED", "one\r\n%C:\\PART\r\nfive\r\nsix\r\nseven\r\nlast\r\n");
    put("PART", "two\r\nthree\r\nfour\r\n");
    EXPECT_EQ(display_file("PAGED", DF_ALL), DISPLAY_DONE);
    EXPECT_EQ(more_log, "[more 196 after 4][more 196 after 4]") << "after four, then eight line ends";
    EXPECT_NE(sent().find("last\r\n"), std::string::npos);

    // "N" at the more question stops the display.
    console_state.line_count = 0;
    more_log.clear();
    more_answer = "N";
    EXPECT_EQ(display_file("PAGED", DF_ALL), DISPLAY_ABORTED);
    EXPECT_EQ(more_log, "[more 196 after 4]");
    std::string shown = sent();
    EXPECT_NE(shown.find("four\r\n"), std::string::npos);
    EXPECT_EQ(shown.find("five"), std::string::npos);
    EXPECT_EQ(console_state.abort_flag, 0);
}

// Everything the caller has been sent since the last call, however much.
static std::string sent_all()
{
    std::string all;
    char buf[4096];
    for (size_t n; (n = pc::host::peer_take(1, buf, sizeof buf)) > 0;) all.append(buf, n);
    return all;
}

static std::string with_cr_lf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The local screen, every row and the cursor.
static std::string screen_text()
{
    std::string all;
    for (int r = 0; r < 25; r++)
        for (int c = 0; c < 80; c++) {
            uint16_t cell = pc::host::video_cell(c, r);
            all += (char)cell;
            all += (char)(cell >> 8);
        }
    return all + std::to_string(video_get_col()) + "," + std::to_string(video_get_row());
}

// A file with line feeds alone shows as the same file with carriage returns and line
// feeds, on the caller's side byte for byte and on the local screen; lines longer than
// the line buffer come out whole, with no line end of their own.
TEST_F(TextFile, UnixLineEndsAndLongLinesShowAsTheirText)
{
    caller(true);
    console_state.default_color = 0x07;
    copy_bounded(caller_state.first_name, "Ann", sizeof caller_state.first_name);
    std::string art;
    for (int i = 0; i < 6000; i++) art += (char)('!' + i % 90 == '@' ? '#' : '!' + i % 90);
    // ANSI art: colour sequences of 7 bytes and 2 characters, so that the buffer's end
    // falls inside a sequence.
    std::string ansi;
    for (int i = 0; ansi.size() < 6000; i++) ansi += "\033[1;3" + std::to_string(i % 8) + "mab";
    struct Case {
        const char* name;
        std::string text;        // with line feeds alone
        std::string expected;    // what the caller receives, when not the text with CR LF
    } cases[] = {
        {"lines", "one\ntwo\n\nthree", ""},
        {"a line of 2047", std::string(2047, 'a') + "\nnext\n", ""},
        {"a line of 4095", std::string(4095, 'b') + "\nnext\n", ""},
        {"6000-byte lines", art + "\n" + art + "\n" + art, ""},
        {"colour codes across the buffer's end",
         std::string(2045, 'c') + "@X1Fd@X07\n" + std::string(2046, 'c') + "@X1Fd\n", ""},
        {"a name across the buffer's end", std::string(2044, 'n') + "@FIRST@!\n",
         std::string(2044, 'n') + "Ann!\r\n"},
        {"no macro across the buffer's end", std::string(2046, 'x') + "@@CLS@\n", ""},
        {"ANSI art", ansi + "\n" + ansi + "\n", ""},
        {"ANSI art after a macro", "@FIRST@" + ansi + "\n", with_cr_lf("Ann" + ansi + "\n")},
    };
    for (Case& c : cases) {
        std::string want = c.expected.empty() ? with_cr_lf(c.text) : c.expected;
        video_set_attr(0x07);
        clear_screen();
        sent_all();
        put("CRLF.TXT", with_cr_lf(c.text));
        EXPECT_EQ(display_file("CRLF.TXT", DF_ALL), DISPLAY_DONE) << c.name;
        std::string crlf_sent = sent_all(), crlf_screen = screen_text();
        video_set_attr(0x07);
        clear_screen();
        sent_all();
        put("LF.TXT", c.text);
        EXPECT_EQ(display_file("LF.TXT", DF_ALL), DISPLAY_DONE) << c.name;
        std::string lf_sent = sent_all(), lf_screen = screen_text();
        if (c.text.find("@X") == std::string::npos) {
            EXPECT_EQ(crlf_sent, want) << c.name;
            // The local screen as the interpreter shows the whole text at once.
            video_set_attr(0x07);
            clear_screen();
            video_write(want.c_str());
            EXPECT_EQ(crlf_screen, screen_text()) << c.name;
            sent_all();
        } else {
            // The colour codes become sequences; the text around them is whole.
            EXPECT_EQ(crlf_sent.find("\r\n\r\n"), std::string::npos) << c.name;
            EXPECT_NE(crlf_sent.find("\033["), std::string::npos) << c.name;
        }
        EXPECT_EQ(lf_sent, crlf_sent) << c.name;
        EXPECT_EQ(lf_screen, crlf_screen) << c.name;
    }
}

TEST_F(TextFile, UnixLinesPauseStopAndInclude)
{
    caller(false);
    console_state.graphics = 0;
    // A "%" line after one that fills most of the buffer, and text after an included
    // file in the same piece of the file.
    std::string first(2040, 'f');
    put("MAIN", first + "\n%C:\\PART\ntop\n%C:\\PART\nend\n");
    put("PART", "part line\n");
    EXPECT_EQ(display_file("MAIN", DF_ALL), DISPLAY_DONE);
    EXPECT_EQ(sent_all(), first + "\r\npart line\r\ntop\r\npart line\r\nend\r\n");

    put("LONG", "one\ntwo\nthree\n");
    type_now("\x0b");
    EXPECT_EQ(display_file("LONG", DF_ALL), DISPLAY_ABORTED);
    EXPECT_EQ(sent_all(), "one\r\n");

    console_state.page_pause = 1;
    console_state.page_length = 3;
    console_state.line_count = 0;
    door_hooks.more_input = answer_more;
    more_log.clear();
    more_answer = "";
    put("PAGED", "one\n%C:\\PART\nthree\nfour\nfive\nsix\nseven\nlast\n");
    EXPECT_EQ(display_file("PAGED", DF_ALL), DISPLAY_DONE);
    EXPECT_EQ(more_log, "[more 196 after 4][more 196 after 4]");
}
