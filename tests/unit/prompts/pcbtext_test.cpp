// tests/unit/prompts/pcbtext_test.cpp: PCBTEXT: the checks at open, the fix-ups of a
// record, and the order of what prompt_show does.
#include "tests/unit/prompts/prompts_fixture.h"
#include "doorlib/board/prompts/text.h"
#include "doorlib/platform/end/door_end.h"
#include <regex>

using PcbText = PromptsTest;

// pcbtext_open doesn't return for these files, so EXPECT_EXIT runs each case in a child process
// and checks the exit code and the start of the error stream.
TEST_F(PcbText, UnfitFilesEndTheDoorWithTheirMessage)
{
    struct Case {
        const char* what;
        std::string bytes;   // empty: no file at all
        const char* message;
    };
    // Each file has one fault: `old` has enough records but another version, and `small` is a
    // single record short. The 79 blanks in the last case are one byte less than an 80-byte
    // record.
    PcbTextWriter old(PcbTextWriter::MIN_RECORDS, "14.0");
    PcbTextWriter small(PcbTextWriter::MIN_RECORDS - 1);
    const Case cases[] = {
        {"missing", "", "C:\\PCBTEXT.SPA is unavailable!"},
        {"wrong version", old.bytes(),
         "C:\\PCBTEXT.SPA is the wrong version!   Run MKTXT145 to convert it."},
        {"too small", small.bytes(), "C:\\PCBTEXT.SPA needs to be upgraded!  Run MKTXT145."},
        {"no header", std::string(79, ' '), "C:\\PCBTEXT.SPA is the wrong version!"},
    };
    copy_bounded(board_state.pcbtext_dir, "C:\\", sizeof board_state.pcbtext_dir);
    machine_state.video_ptr = pc::FarPtr{};   // no local screen: the message goes to the error stream
    for (const Case& c : cases) {
        // The previous case's file has to go first, or "missing" would depend on the order of the
        // cases.
        std::filesystem::remove(root + "/PCBTEXT.SPA");
        if (!c.bytes.empty()) put("PCBTEXT.SPA", c.bytes);
        // The message is matched as a regular expression, so its backslashes, dots and exclamation
        // marks each get a backslash in front. Only the beginning is anchored, which lets a case
        // give just the first part of its message.
        EXPECT_EXIT(pcbtext_open(".SPA"), ::testing::ExitedWithCode(EXIT_FATAL),
                    std::string("^") + std::regex_replace(c.message, std::regex("[\\\\.!]"), "\\$&"))
            << c.what;
    }
}

TEST_F(PcbText, ALanguageFileReplacesTheDefaultOnce)
{
    PcbTextWriter w;
    w.set(1, '0', "default");
    open_pcbtext(w);
    // Kept to look up the default file's entry in the table of open names after the second open.
    int first = prompt_state.pcbtext_handle;
    EXPECT_GT(first, 0);
    PcbTextWriter spa;
    spa.set(1, '0', "spanish");
    open_pcbtext(spa, ".SPA");
    EXPECT_NE(prompt_state.pcbtext_handle, first);
    EXPECT_STREQ(files.open_names[first], "") << "the default file is closed";
    EXPECT_STREQ(prompt_state.language_ext, ".SPA");
    PromptRec rec;
    prompt_read(1, &rec);
    EXPECT_STREQ(rec.text, "spanish");
    pcbtext_close();
    EXPECT_EQ(prompt_state.pcbtext_handle, 0);
    // With the handle already 0, a second close must do nothing; TearDown relies on this too, as
    // it closes again after each test.
    pcbtext_close();
}

// The second argument of set() is the colour digit, which prompt_read turns into a screen
// attribute: '1' gives 0x0C and '7' gives 0x0F. '0' and the unfit '9' give 0, meaning no colour of
// its own.
TEST_F(PcbText, RecordsAreFixedUp)
{
    PcbTextWriter w;
    // Trailing spaces are cut from a record but a "~" becomes a space that stays, so the cut has
    // to come before the replacement. That is how a prompt keeps a gap after its text.
    w.set(10, '1', "Hello~~");
    w.set(11, '7', "  lead and trail  ");
    w.set(12, '9', "odd colour");
    w.set(13, '0', "File @OPTEXT@ is here");
    // Replacing the macro here would make 61 + 33 = 94 characters, over the limit of 79, so the
    // record keeps "@OPTEXT@". Record 13 comes to 5 + 33 + 8 = 46 and is filled in.
    w.set(14, '3', std::string(60, 'x') + " @OPTEXT@");
    // Records 17 and 19 read as fixed texts in 0x0E, whether the file holds other words or
    // nothing.
    w.set(17, '1', "whatever the file holds");
    w.set(19, '2', "");
    w.set(20, '4', std::string(79, 'y'));
    open_pcbtext(w);
    copy_bounded(prompt_state.optext, "NEWS.TXT and a long tail of words", sizeof prompt_state.optext);
    struct Case {
        int n;
        uint8_t attr;
        std::string text;
    };
    const Case cases[] = {
        {10, 0x0C, "Hello  "},
        {11, 0x0F, "  lead and trail"},
        {12, 0x00, "odd colour"},
        {13, 0x00, "File NEWS.TXT and a long tail of words is here"},
        {14, 0x0E, std::string(60, 'x') + " @OPTEXT@"},   // would exceed 79: kept
        {17, 0x0E, "Local Download Path"},
        {19, 0x0E, "Local Upload Path or Filename"},
        {20, 0x09, std::string(79, 'y')},
        {615, 0x00, ""},
        {616, 0x00, ""},      // beyond the end of the file
        {-1, 0x00, ""},
    };
    for (const Case& c : cases) {
        PromptRec rec;
        // Fills the record with a pattern, so a field that prompt_read leaves unset can't pass by
        // chance, above all for the numbers outside the file.
        memset(&rec, 0x55, sizeof rec);
        prompt_read(c.n, &rec);
        EXPECT_EQ(rec.color_attr, c.attr) << c.n;
        EXPECT_EQ(rec.text, c.text) << c.n;
    }
    // The macro that did not fit is expanded when the record is shown.
    caller(false);
    prompt_show(14, 0);
    EXPECT_EQ(sent(), std::string(60, 'x') + " NEWS.TXT and a long tail of words");
}

TEST_F(PcbText, WithoutAFileRecordsAreEmptyAndNoOtherHandleIsRead)
{
    put("OTHER.TXT", "5this must not be read");
    // Another file is open while PCBTEXT is not; a read that went ahead without checking the
    // PCBTEXT handle might take its bytes from here.
    int other = fh_open("C:\\OTHER.TXT", FO_READ | FO_DENY_NONE);
    ASSERT_GT(other, 0);
    // Starts with old contents to prove that prompt_read empties the record instead of just
    // returning.
    PromptRec rec = {7, "junk"};
    prompt_read(1, &rec);
    EXPECT_EQ(rec.color_attr, 0);
    EXPECT_STREQ(rec.text, "");
    char c;
    EXPECT_EQ(fh_read(other, &c, 1), 1);
    EXPECT_EQ(c, '5') << "the other file's position is untouched";

    // prompt_show then gives only its line ends.
    caller(false);
    prompt_show(4, PF_NL_BEFORE | PF_NL_AFTER);
    EXPECT_EQ(sent(), "\r\n\r\n");
}

TEST_F(PcbText, ShowDoesItsStepsInOrder)
{
    PcbTextWriter w;
    w.set(4, '1', "Time is up");
    open_pcbtext(w);
    copy_bounded(board_state.caller_log_path, "C:\\CALLER", sizeof board_state.caller_log_path);
    caller_log_open();
    caller(true);
    console_state.default_color = 0x07;

    prompt_show(4, PF_BEEP | PF_LOG_INDENT | PF_NL_BEFORE | PF_NL_AFTER);
    // The order is bell, line end, colour, text, line end. The colour comes after the first line
    // end and directly before the text it belongs to.
    EXPECT_EQ(sent(), "\a\r\n\033[1;31mTime is up\r\n");
    prompt_show(4, PF_NL_AFTER | PF_NL_AFTER2 | PF_LOG);
    // No colour sequence this time: light red is still in force from the first call, so nothing
    // has to be sent.
    EXPECT_EQ(sent(), "Time is up\r\n\r\n");
    // The two log flags together give one entry, not two, and the indented form wins.
    prompt_show(4, PF_LOG | PF_LOG_INDENT);   // indented only
    sent();
    caller_log_close();
    std::string log = get("CALLER");
    // A log line is filled with blanks to 62 characters before its line end: "Time is up" with its
    // indent of 6 takes 16, so 46 blanks follow.
    auto line = [](const std::string& t) { return t + std::string(62 - t.size(), ' ') + "\r\n"; };
    EXPECT_EQ(log, line("      Time is up") + line("Time is up") + line("      Time is up"));
    // The text is in row 1 because PF_NL_BEFORE moved it down from row 0.
    EXPECT_EQ(attr_at(0, 1), 0x0C) << "light red on the local screen";

    // Without graphics the colour is not sent.
    caller(false);
    prompt_show(4, 0);
    EXPECT_EQ(sent(), "Time is up");
}

TEST_F(PcbText, PercentRecordsShowAFile)
{
    put("NEWS", "News of the day\r\n");
    put("NEWSG", "Coloured news\r\n");
    PcbTextWriter w;
    // Spaces before the "%" don't matter. The name ends at the blank, and what follows is printed
    // after the file, with its macros replaced.
    w.set(30, '0', "  %NEWS Welcome @FIRST@");
    w.set(31, '0', "%NEWS+Welcome");
    w.set(32, '0', "%NEWS");
    w.set(33, '0', "%MISSING and the rest");
    open_pcbtext(w);
    copy_bounded(caller_state.first_name, "Ann", sizeof caller_state.first_name);
    caller(false);
    prompt_show(30, PF_NL_AFTER);
    EXPECT_EQ(sent(), "News of the day\r\nWelcome Ann\r\n");
    prompt_show(31, PF_NL_AFTER);
    // After a "+" the rest of the record is not shown, but the line end asked for by PF_NL_AFTER
    // still comes after the file's own.
    EXPECT_EQ(sent(), "News of the day\r\n\r\n");
    prompt_show(32, 0);
    EXPECT_EQ(sent(), "News of the day\r\n");
    prompt_show(33, 0);
    EXPECT_EQ(sent(), "and the rest") << "a missing file: the rest is shown";
    caller(true);
    console_state.default_color = 0x07;
    prompt_show(31, 0);
    EXPECT_NE(sent().find("Coloured news\r\n"), std::string::npos) << "the best variant";
}

// A file name or a caller's words in optext are shown as they are, also where the record
// around them could make a macro of them; the caller log gets the same text.
TEST_F(PcbText, OptextIsShownAsItsText)
{
    PcbTextWriter w;
    w.set(326, '0', "Can't find @OPTEXT@ here");
    // With "ER@" as optext the first replacement makes "@USER@" out of the record's own "@US".
    // This must still be shown as text and not as "Ann", so text put in by prompt_read can't be
    // searched again as part of a macro.
    w.set(40, '0', "@US@OPTEXT@ and @OPTEXT@");
    open_pcbtext(w);
    copy_bounded(board_state.caller_log_path, "C:\\CALLER", sizeof board_state.caller_log_path);
    caller_log_open();
    caller(true);
    console_state.default_color = 0x07;
    copy_bounded(caller_state.display_name, "Ann", sizeof caller_state.display_name);
    // Stands in row 0 so that a @CLS@ taken from optext would be noticed.
    video_write("keep");
    video_set_attr(0x07);
    struct Case {
        int record;
        const char* optext;
        const char* shown;
    } cases[] = {
        {326, "C:\\@X1F.TXT", "Can't find C:\\@X1F.TXT here"},
        {326, "@CLS@@BEEP@", "Can't find @CLS@@BEEP@ here"},
        {326, "%C:\\NEWS", "Can't find %C:\\NEWS here"},
        {40, "ER@", "@USER@ and ER@"},
    };
    for (const Case& c : cases) {
        copy_bounded(prompt_state.optext, c.optext, sizeof prompt_state.optext);
        prompt_show(c.record, PF_LOG);
        EXPECT_EQ(sent(), c.shown) << c.optext;
    }
    EXPECT_EQ(row(0).substr(0, 4), "keep") << "nothing cleared the screen";
    EXPECT_EQ(video_get_attr(), 0x07);
    caller_log_close();
    std::string log = get("CALLER");
    EXPECT_NE(log.find("Can't find C:\\@X1F.TXT here"), std::string::npos);
    // prompt_read replaces just the first @OPTEXT@. The log gets the record in that state, while
    // the caller sees the second one replaced as well during display.
    EXPECT_NE(log.find("@USER@ and @OPTEXT@"), std::string::npos) << "the first one replaced, as read";
}

TEST_F(PcbText, BlankCoversTheTextAndOneMore)
{
    PcbTextWriter w;
    w.set(5, '0', "Name:~");
    open_pcbtext(w);
    caller(false);
    prompt_blank(5);
    // "Name:~" reads as "Name: ", 6 characters, and one more makes 7. The "~" counts because it
    // became a space that is not trimmed.
    EXPECT_EQ(sent(), std::string(7, ' '));
}

// The runtime's default texts, as a board's PCBTEXT written with them holds them: each
// record once, in order, inside the file the board needs, whole and with a colour code.
TEST_F(PcbText, TheDefaultTextsReadBackWhole)
{
    ASSERT_GT(pcbtext_default_count, 0);
    PcbTextWriter w;
    w.set_runtime_texts();
    EXPECT_EQ(w.count(), PcbTextWriter::MIN_RECORDS) << "no record beyond the file the board needs";
    open_pcbtext(w);
    copy_bounded(prompt_state.optext, "X.TXT", sizeof prompt_state.optext);
    int last = 0;
    for (int i = 0; i < pcbtext_default_count; i++) {
        const PcbTextDefault& d = pcbtext_defaults[i];
        // A strictly rising number proves both order and uniqueness. Starting from 0 also rules
        // out record 0, which would be the header's place.
        EXPECT_GT(d.record, last) << "record " << d.record << " out of order or twice";
        last = d.record;
        // The two path records read as fixed texts whatever the file holds, so a default for
        // either could never read back.
        EXPECT_NE(d.record, PROMPT_DOWNLOAD_PATH);
        EXPECT_NE(d.record, PROMPT_UPLOAD_PATH);
        EXPECT_TRUE(d.color >= '0' && d.color <= '7') << d.record;
        std::string text = d.text;
        EXPECT_LE(text.size(), 79u) << d.record;
        EXPECT_NE(text, "") << d.record;
        // The test repeats the fix-ups of prompt_read by hand. It doesn't trim, so a default that
        // ends in a plain space fails below; a wanted gap has to be written with "~".
        for (char& c : text) if (c == '~') c = ' ';
        size_t macro = text.find("@OPTEXT@");
        // The 8 characters of "@OPTEXT@" give way to 5, so the text gets shorter and the limit of
        // 79 never blocks the replacement.
        if (macro != std::string::npos) text.replace(macro, 8, "X.TXT");
        PromptRec rec;
        prompt_read(d.record, &rec);
        EXPECT_EQ(rec.text, text) << d.record;
        EXPECT_EQ(rec.color_attr != 0, d.color != '0') << d.record;
    }
}

TEST(TextHelpers, ReplaceTrimPadJoin)
{
    char t[16] = "a@X@b";
    // The last argument is the size of the buffer with the terminating zero. "a12345b" needs 8 of
    // the 10 bytes; "abcdef" for "234" would then need 11 and is refused with the text unchanged,
    // while "abcde" takes exactly 10.
    EXPECT_EQ(text_replace_first(t, "@X@", "12345", 10), 1);
    EXPECT_STREQ(t, "a12345b");
    EXPECT_EQ(text_replace_first(t, "234", "abcdef", 10), 0) << "would need 11 bytes";
    EXPECT_STREQ(t, "a12345b");
    EXPECT_EQ(text_replace_first(t, "234", "abcde", 10), 1);
    EXPECT_STREQ(t, "a1abcde5b");
    EXPECT_EQ(text_replace_first(t, "zz", "y", 16), 0);

    char s[16] = "x--~-";
    text_replace_char(s, '-', '+');
    EXPECT_STREQ(s, "x++~+");
    // Only the run at the end is left out: the "~" stops it, so the two "+" further in count
    // towards the 4.
    EXPECT_EQ(text_trimmed_len(s, '+'), 4u);
    EXPECT_EQ(text_trimmed_len("++", '+'), 0u);
    EXPECT_EQ(text_trimmed_len("", '+'), 0u);
    text_rtrim(s, '+');
    EXPECT_STREQ(s, "x++~");
    text_pad(s, '.', 6);
    EXPECT_STREQ(s, "x++~..");
    // The width is a minimum, so a text already longer is not cut.
    text_pad(s, '.', 3);
    EXPECT_STREQ(s, "x++~..");
    text_append_char(s, '!');
    EXPECT_STREQ(s, "x++~..!");

    char j[8];
    // The list ends at nullptr, not at an empty string, so "cd" after "" is still joined.
    text_join(j, sizeof j, "ab", "", "cd", nullptr);
    EXPECT_STREQ(j, "abcd");
    text_join(j, sizeof j, "abcd", "efgh", nullptr);
    EXPECT_STREQ(j, "abcdefg") << "cut to the buffer";
}

TEST_F(PcbText, AnUnreadableRecordReadsAsEmptyWithoutRecursion)
{
    PcbTextWriter w;
    w.set(1, '0', "readable");
    w.set(356, '0', "Retrying ...");
    w.set(400, '0', "behind a bad spot");
    open_pcbtext(w);
    // Reads from record 300 on fail for ever, so the error handler's own notice (356)
    // cannot be read either while the read of record 400 is failing.
    pc::host::fault_read("PCBTEXT", 300 * 80, -1);
    PromptRec rec = {7, "junk"};
    prompt_read(400, &rec);
    EXPECT_EQ(rec.color_attr, 0);
    EXPECT_STREQ(rec.text, "");
    // The mark for a read in progress must be cleared after a failure too; the read of record 1
    // then shows that prompts work again.
    EXPECT_EQ(prompt_state.reading, 0);
    prompt_read(1, &rec);
    EXPECT_STREQ(rec.text, "readable");
}
