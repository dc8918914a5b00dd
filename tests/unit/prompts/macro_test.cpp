// tests/unit/prompts/macro_test.cpp: @-macros: matching rules, values, actions, colour
// codes, and the number and date texts.
#include "tests/unit/prompts/prompts_fixture.h"
#include "doorlib/board/prompts/datetime.h"
#include "doorlib/board/prompts/macro.h"

using Macro = PromptsTest;

// Each text goes through macro_print and is compared with what sent() returns. Since sent() hands
// over what has arrived since the previous call, the cases don't run into each other.
TEST_F(Macro, MatchingRules)
{
    copy_bounded(caller_state.display_name, "Ann Smith", sizeof caller_state.display_name);
    caller(false);
    struct Case {
        const char* text;
        const char* expected;   // what the caller receives; "\f" is a clear screen
    };
    // A keyword has to match in full, in capitals, with an "@" on both sides; anything else is
    // printed unchanged. A failed start gives up its closing "@" to the next macro, so "@A@CLS@"
    // clears the screen, while "@@CLS@" stays plain text. A known keyword without a value
    // disappears: "@LOWMSGNUM@@" leaves just the last "@". Colour codes take capital hex digits,
    // so "@X1f" is text.
    const Case cases[] = {
        {"Hello @USER@!", "Hello Ann Smith!"},
        {"@user@ @Cls@ @NOSUCH@ @USER", "@user@ @Cls@ @NOSUCH@ @USER"},
        {"@@CLS@", "@@CLS@"},
        {"@A@CLS@", "@A\f"},
        {"@CLS@@CLS@x", "\f\fx"},
        {"a@", "a@"},
        {"@", "@"},
        {"@@", "@@"},
        {"@LOWMSGNUM@ and more", " and more"},
        {"@LOWMSGNUM@@", "@"},
        {"@FIRST@", ""},
        {"@FIRSTU@", ""},
        {"@FIRSTX@", "@FIRSTX@"},
        {"@USERS@", "@USERS@"},
        {"@X1f @XG1 @X1", "@X1f @XG1 @X1"},
        {"@YES@ @Z", "@YES@ @Z"},
        {"@USER@@USER@", "Ann SmithAnn Smith"},
    };
    for (const Case& c : cases) {
        macro_print(c.text);
        EXPECT_EQ(sent(), c.expected) << c.text;
    }
}

TEST_F(Macro, FindTerminatesAtTheMacro)
{
    // The text is an array, not a pointer to a literal, because macro_find writes a zero over the
    // macro's first "@". Here "@USER@" fills positions 3 to 8, so `end` is 9, the place where
    // printing would go on with ", bye".
    char text[] = "Hi @USER@, bye";
    MacroMatch m;
    EXPECT_EQ(macro_find(text, &m), MT_USER);
    EXPECT_EQ(m.at, 3);
    EXPECT_EQ(m.end, 9);
    EXPECT_STREQ(text, "Hi ");
    // Without a match the buffer must stay as it was, the lone "@" included.
    char none[] = "no macro @ here";
    EXPECT_EQ(macro_find(none, &m), MT_NONE);
    EXPECT_STREQ(none, "no macro @ here");
    // A colour code has no closing "@": it ends after its two hex digits, at 4, and their value is
    // put in `color`.
    char color[] = "@X1F";
    EXPECT_EQ(macro_find(color, &m), MT_COLOR);
    EXPECT_EQ(m.color, 0x1F);
    EXPECT_EQ(m.end, 4);
}

TEST_F(Macro, EveryKeywordHasItsToken)
{
    // The keyword list in token order: each one, with text after it, finds its own token.
    const char* names[] = {
        "AUTOMORE", "BEEP", "BOARDNAME", "BPS", "BYTELIMIT", "BYTERATIO", "BYTESLEFT", "CITY",
        "CLREOL", "CLS", "CONFNAME", "CONFNUM", "CURMSGNUM", "DATAPHONE", "DAYBYTES", "DLBYTES",
        "DLFILES", "EVENT", "EXPDATE", "EXPDAYS", "FILERATIO", "FIRSTU", "FIRST", "FREESPACE",
        "HOMEPHONE", "HIGHMSGNUM", "INCONF", "KBLEFT", "KBLIMIT", "LASTCALLERNODE",
        "LASTCALLERSYSTEM", "LASTDATEON", "LASTTIMEON", "LMR", "LOWMSGNUM", "MINLEFT", "MORE",
        "MSGLEFT", "MSGREAD", "NODE", "NUMBLT", "NUMCALLS", "NUMDIR", "NUMTIMESON", "OFFHOURS",
        "OPTEXT", "PAUSE", "POFF", "PON", "PROLTR", "PRODESC", "QOFF", "QON", "SECURITY",
        "SYSDATE", "SYSOPIN", "SYSOPOUT", "SYSTIME", "TIMELIMIT", "TIMELEFT", "TIMEUSED",
        "TOTALTIME", "UPBYTES", "UPFILES", "USER", "WAIT", "WHO",
    };
    // Ties the list to the bound of the loop below, so a keyword added to one alone doesn't
    // compile.
    static_assert(sizeof names / sizeof names[0] == 67);
    for (int i = 0; i < 67; i++) {
        // The "x" puts the macro at 1, and its end follows from the keyword's length: for "CLS"
        // the closing "@" is at 5 and the end is 6, which is 3 + 3. The "@" after "tail" checks
        // that the scan stops at the first macro's own closing sign.
        std::string text = std::string("x@") + names[i] + "@tail@";
        MacroMatch m;
        // A token is the keyword's place in the list plus one, from AUTOMORE at 1 to WHO at 67. A
        // change in the order of the list therefore has to be made in the tokens too.
        EXPECT_EQ(macro_scan(text.c_str(), &m), i + 1) << names[i];
        EXPECT_EQ(m.at, 1);
        EXPECT_EQ(m.end, 3 + strlen(names[i]));
    }
}

TEST_F(Macro, ValuesComeFromTheDoorState)
{
    caller(false);
    copy_bounded(board_state.board_name, "The Board", sizeof board_state.board_name);
    caller_state.shown_speed = 38400;
    // No terminating zero gets into the field, so the value must end at the field's own length;
    // the expected text stops after "and".
    memcpy(caller_state.user.city, "Springfield, Illinois and on", sizeof caller_state.user.city);   // fills the field
    copy_bounded(caller_state.user.data_phone, "555-0100", sizeof caller_state.user.data_phone);
    copy_bounded(caller_state.user.home_phone, "555-0199", sizeof caller_state.user.home_phone);
    caller_state.user.day_dl_bytes = 1200000;
    caller_state.user.dl_bytes = 999;
    // The highest unsigned 16-bit number: taken as signed it would show as -1 instead of 65,535.
    caller_state.user.downloads = 65535;
    caller_state.user.times_on = 1000;
    caller_state.user.uploads = 7;
    caller_state.user.ul_bytes = 0;
    caller_state.user.msgs_left = 12345;
    caller_state.user.msgs_read = 1234567;
    caller_state.user.expire_date = 33662;
    caller_state.user.last_date_on = 32873;
    memcpy(caller_state.user.last_time_on, "12:34", 6);
    copy_bounded(board_state.event_time, "04:30", sizeof board_state.event_time);
    copy_bounded(caller_state.first_name, "Ann", sizeof caller_state.first_name);
    copy_bounded(board_state.sysop_in, "08:00", sizeof board_state.sysop_in);
    copy_bounded(board_state.sysop_out, "22:00", sizeof board_state.sysop_out);
    copy_bounded(prompt_state.optext, "FILE.ZIP", sizeof prompt_state.optext);
    caller_state.security_level = 20;
    board_state.network = 1;
    board_state.node_number = 3;
    struct Case {
        const char* text;
        std::string expected;
    };
    // The "|" between macros shows where one value ends and the next begins. The keywords in the
    // last case are known but give no text here; they are still removed, unlike the unknown
    // @NOSUCH@ in MatchingRules.
    const Case cases[] = {
        {"@BOARDNAME@|@BPS@|@CITY@", "The Board|38400|Springfield, Illinois and"},
        {"@DATAPHONE@|@HOMEPHONE@", "555-0100|555-0199"},
        {"@DAYBYTES@|@DLBYTES@|@DLFILES@|@NUMTIMESON@", "1,200,000|999|65,535|1,000"},
        {"@UPFILES@|@UPBYTES@|@MSGLEFT@|@MSGREAD@", "7|0|12,345|1,234,567"},
        {"@EXPDATE@|@LASTDATEON@|@LASTTIMEON@|@EVENT@", "02-29-92|01-01-90|12:34|04:30"},
        {"@FIRST@|@FIRSTU@|@SECURITY@|@NODE@|@OPTEXT@", "Ann|ANN|20|3|FILE.ZIP"},
        {"@SYSOPIN@-@SYSOPOUT@", "08:00-22:00"},
        {"@BYTELIMIT@@CONFNAME@@WHO@@MINLEFT@", ""},
    };
    for (const Case& c : cases) {
        macro_print(c.text);
        EXPECT_EQ(sent(), c.expected) << c.text;
    }
    // The node number is shown only while `network` is set. The brackets prove that the empty
    // value leaves the text around it in place.
    board_state.network = 0;
    macro_print("[@NODE@]");
    EXPECT_EQ(sent(), "[]");
}

TEST_F(Macro, ExpirationDays)
{
    caller(false);
    caller_state.logon_days = 33662;
    struct Case {
        uint16_t expires;
        const char* expected;
    } cases[] = {{0, ""}, {33661, ""}, {33662, "0"}, {33663, "1"}, {34662, "1,000"}};
    // The result is the expiry day minus the logon day: 34662 - 33662 gives "1,000" and the same
    // day gives "0". Expiry day 0 shows nothing, and neither does a day already past, where 33661
    // - 33662 must not wrap round to 65,535.
    for (const Case& c : cases) {
        caller_state.user.expire_date = c.expires;
        macro_print("@EXPDAYS@");
        EXPECT_EQ(sent(), c.expected) << c.expires;
    }
}

TEST_F(Macro, TimesFollowTheClock)
{
    caller(false);
    // 10:15 begins at tick 36900 × 1193180 / 65536 = 671819.
    pc::host::clock_set_virtual(671830);
    pc::host::clock_set_date(2026, 12, 23);
    // Logged on at minute 600 with the clock at minute 615 makes 15 minutes used; the 30 from
    // earlier today bring the total to 45.
    caller_state.logon_minutes = 10 * 60;
    caller_state.user.minutes_today = 30;
    macro_print("@SYSTIME@ @SYSDATE@ @TIMEUSED@ @TOTALTIME@");
    EXPECT_EQ(sent(), "10:15 12-23-26 15 45");
    // Logon at minute 1430 is later than the present 615, so a day is added: 615 - 1430 + 1440 =
    // 625.
    caller_state.logon_minutes = 23 * 60 + 50;   // logged on before midnight
    macro_print("@TIMEUSED@");
    EXPECT_EQ(sent(), "625");
    EXPECT_EQ(minutes_now(), 615);
}

// A value put in for a macro is not searched for macros again, and its escape character comes out
// as ".". A name or city therefore can't clear the screen, change the colour or ring the bell, for
// the caller or on the local screen.
TEST_F(Macro, ValuesAreShownAsText)
{
    caller(true);
    console_state.default_color = 0x07;
    copy_bounded(caller_state.display_name, "@CLS@@X1F\033[2J", sizeof caller_state.display_name);
    copy_bounded(caller_state.user.city, "@BEEP@", sizeof caller_state.user.city);
    // Text on the local screen alone, as a witness: a clear or a cursor move caused by the name
    // would show in row 0.
    video_write("keep me");
    uint8_t attr = video_get_attr();
    macro_print("@USER@ from @CITY@");
    EXPECT_EQ(sent(), "@CLS@@X1F.[2J from @BEEP@");
    EXPECT_EQ(row(0), "keep me@CLS@@X1F.[2J from @BEEP@") << "nothing was cleared";
    EXPECT_EQ(video_get_attr(), attr);
}

// A text that goes on in a later buffer: whatever the place of the cut, the part and the
// rest printed after it show what the whole text shows, a macro across the cut included.
TEST_F(Macro, ATextCutAnywhereShowsAsTheWholeText)
{
    caller(true);
    copy_bounded(caller_state.first_name, "Ann", sizeof caller_state.first_name);
    // The samples mix complete macros, near misses, unfinished starts and escape sequences, some
    // with a macro inside the sequence. The first two of the long sequences measure 32 and 34
    // bytes.
    const std::string texts[] = {
        "Hi @FIRST@, @FIRSTU@!", "@@CLS@x", "@A@CLS@", "@X1F@X00b@XFF@X1fz", "@LASTCALLERSYSTEM@.",
        "@FIRSTX@ @USER @", "a@@@", "@LOWMSGNUM@@", "@X1",
        "\033[1;31mred\033[0m", "x\033[2;5H@FIRST@\033", "\033\033[2J\033[", "\033[12;@FIRST@m",
        "l*\033\033@CLS\033\033H", std::string(100, 'x') + "\033@FIRST@\033[1;32m@FIRST@",
        // Sequences at and beyond the longest the screen reads, cut inside too.
        "\033[" + std::string(28, '0') + "1B!", "\033[" + std::string(31, '1') + "mx",
        "m[\033[" + std::string(60, '\x7f') + "B@",
    };
    for (const std::string& whole_text : texts) {
        const char* text = whole_text.c_str();
        // Both the whole print and each cut print start from this colour and a cleared screen;
        // otherwise the comparison of rows and colour would mean nothing.
        video_set_attr(0x07);
        video_write("\033[2J");
        macro_print(text);
        std::string whole = sent(), whole_screen = row(0) + row(1) + row(2);
        uint8_t whole_attr = video_get_attr();
        // Both ends are included, so an empty first part and an empty remainder are tried as well.
        for (size_t cut = 0; cut <= whole_text.size(); cut++) {
            video_set_attr(0x07);
            video_write("\033[2J");
            std::string first = whole_text.substr(0, cut);
            // The result counts the bytes dealt with; the caller must put the others in front of
            // the next part. With "Hi @FIRST@" cut at 6, "Hi " is printed, 3 comes back, and "@FI"
            // is joined to "RST@" in the next print.
            size_t shown = macro_print_part(first.c_str());
            // A larger count would make the subtraction below wrap round and substr throw, so the
            // test stops here.
            ASSERT_LE(shown, first.size());
            // The rest held back is at most a keyword with its "@"s, or an escape sequence.
            EXPECT_LE(first.size() - shown, 32u) << text << " cut at " << cut;
            macro_print((first.substr(shown) + whole_text.substr(cut)).c_str());
            EXPECT_EQ(sent(), whole) << text << " cut at " << cut;
            EXPECT_EQ(video_get_attr(), whole_attr) << text << " cut at " << cut;
            EXPECT_EQ(row(0) + row(1) + row(2), whole_screen) << text << " cut at " << cut;
        }
    }
    // Held back only what more text could still make a macro.
    EXPECT_EQ(macro_print_part("ab@FIR"), 2u);
    EXPECT_EQ(macro_print_part("ab@X1"), 2u);
    EXPECT_EQ(macro_print_part("ab@"), 2u);
    // "FIX" begins no keyword and "G" is no hex digit, so these are settled as text at once. The
    // same goes for "@@", which no later text can turn into a macro, as "@@CLS@" in MatchingRules
    // shows.
    EXPECT_EQ(macro_print_part("ab@FIX"), 6u);
    EXPECT_EQ(macro_print_part("ab@X1G"), 6u);
    EXPECT_EQ(macro_print_part("ab@@"), 4u);
    EXPECT_EQ(sent(), "ababab" "ab@FIX" "ab@X1G" "ab@@");
}

TEST_F(Macro, ColourCodes)
{
    caller(true);
    video_set_attr(0x07);
    macro_print("@X1Fa");
    EXPECT_EQ(video_get_attr(), 0x1F);
    EXPECT_EQ(attr_at(0, 0), 0x1F);
    EXPECT_NE(sent().find("a"), std::string::npos);
    // @X00 remembers the colour in force without changing it, so "b" is still drawn in 0x1F; @XFF
    // brings that colour back after 0x4E. The codes take up no cells: the letters stand in columns
    // 1 to 3.
    macro_print("@X00b@X4Ec@XFFd");
    EXPECT_EQ(attr_at(1, 0), 0x1F);
    EXPECT_EQ(attr_at(2, 0), 0x4E);
    EXPECT_EQ(attr_at(3, 0), 0x1F) << "back to the colour at @X00";
    // Drops the bytes sent so far, so that the next check sees "e" alone.
    sent();

    // Without graphics nothing changes colour.
    caller(false);
    macro_print("@X2Ae");
    EXPECT_EQ(sent(), "e");
    EXPECT_EQ(attr_at(4, 0), 0x1F);
}

TEST_F(Macro, ActionsAndAbort)
{
    caller(true);
    console_state.alarm_on = 0;
    console_state.abort_allowed = 1;
    macro_print("@QOFF@");
    EXPECT_EQ(console_state.abort_allowed, 0);
    macro_print("@QON@@AUTOMORE@");
    EXPECT_EQ(console_state.abort_allowed, 1);
    EXPECT_EQ(console_state.auto_more, 1);
    console_state.auto_more = 0;
    macro_print("@POFF@");
    EXPECT_EQ(console_state.page_pause, 0);
    macro_print("@PON@");
    EXPECT_EQ(console_state.page_pause, 1);
    sent();
    // The bell goes to the caller although `alarm_on` is 0. With ANSI on, a clear is sent as two
    // escape sequences, where a caller without it gets the form feed seen in MatchingRules.
    macro_print("a@BEEP@b@CLREOL@c@CLS@");
    EXPECT_EQ(sent(), "a\ab\033[Kc\033[2J\033[H");

    // After an abort the loop still runs through the text, showing nothing.
    console_state.abort_flag = 1;
    macro_print("x@CLS@@QOFF@y");
    EXPECT_EQ(sent(), "");
    // @QOFF@ still did its work: @QON@ had set this to 1. An abort silences output but does not
    // skip changes of state.
    EXPECT_EQ(console_state.abort_allowed, 0);
}

TEST(MacroNumbers, CommasAndDates)
{
    // The longest text below, "-2,147,483,648", needs 15 bytes with its terminating zero.
    char out[NUMBER_TEXT_SIZE];
    struct Num {
        int32_t value;
        const char* text;
    } nums[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1200000, "1,200,000"},
                {2147483647, "2,147,483,647"}, {-1234, "-1,234"}, {-2147483647 - 1, "-2,147,483,648"}};
    // The lowest value is written as -2147483647 - 1 because 2147483648 doesn't fit an int. It has
    // no positive counterpart in 32 bits, so simply negating it before the digits are made would
    // overflow.
    for (const Num& n : nums) EXPECT_STREQ(num_commas(out, n.value), n.text) << n.value;
    EXPECT_STREQ(int_to_str(out, -32768), "-32768");
    EXPECT_STREQ(long_to_str(out, 38400), "38400");

    struct Day {
        uint16_t days;
        const char* date;
    } days[] = {{0, "00-00-00"},     {1, "01-02-00"},     {32873, "01-01-90"}, {33603, "01-01-92"},
                {33662, "02-29-92"}, {33663, "03-01-92"}, {33602, "12-31-91"}, {33968, "12-31-92"},
                {33969, "01-01-93"}, {36525, "01-01-00"}, {65535, "06-05-79"}};
    // Days run on from 01-01-00, with each fourth year a leap year, 1900 included: 90 × 365 + 23 =
    // 32873 is 01-01-90. Day 0 stands for no date. The year has two digits, so day 36525 shows
    // "00" again.
    for (const Day& d : days) EXPECT_STREQ(date_from_days(d.days), d.date) << d.days;
}
