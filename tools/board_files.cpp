// tools/board_files.cpp: writers of the board's files for the node maker and the tests.
#include "tools/board_files.h"
#include <stdio.h>
#include <string.h>

namespace board {

// Builds the list one slot too long so that an index is the line's number in the file. Slot 0 is a
// dummy, dropped on return, so line n ends up at index n - 1 of the 198 entries the caller gets.
std::vector<std::string> dat_lines(const DatConfig& c)
{
    // Lines that nothing below sets stay "0"; the ones that hold text are blanked next.
    std::vector<std::string> l(199, "0");
    l[0] = "";
    auto text = [&](std::initializer_list<int> lines) { for (int n : lines) l[n] = ""; };
    text({3, 24, 25, 26, 28, 29, 55, 56, 66, 67, 95, 96, 107, 154, 179, 180, 186});
    for (int n = 31; n <= 50; n++) l[n] = "";
    for (int n = 97; n <= 106; n++) l[n] = "";
    l[1] = "PCBoard Version 14.5";
    l[2] = c.sysop_name;
    l[27] = c.paths;
    l[30] = c.paths + "CALLER";
    l[52] = c.port;
    l[89] = std::to_string(c.kbd_minutes);
    l[90] = c.network ? "-1" : "0";
    l[91] = std::to_string(c.node);
    l[92] = std::to_string(c.retry_seconds);
    l[94] = c.board_name;
    l[108] = std::to_string(c.highest_conference);
    // The lines every node of ours has alike.
    static const struct { int line; const char* text; } fixed[] = {
        {110, "37"}, {111, "1"}, {113, "04:00"}, {114, "5"}, {156, "1"}, {158, "4"},
        {159, "3F8"}, {167, "-1"}, {189, "08:00"}, {190, "22:00"}, {198, "8"},
    };
    for (const auto& f : fixed) l[f.line] = f.text;
    // Applied last, so a caller's line wins over every default above. Numbers outside 1 to 198 are
    // ignored, which keeps the write inside the vector.
    for (auto& [n, v] : c.lines) if (n >= 1 && n <= 198) l[n] = v;
    return std::vector<std::string>(l.begin() + 1, l.end());
}

// An empty entry still gets its CR LF; without it every later line would move up a number.
std::string dat_text(const std::vector<std::string>& lines)
{
    std::string out;
    for (auto& s : lines) out += s + "\r\n";
    return out;
}

// Fills with blanks, cuts what is too long and writes no terminating NUL: "38400" takes a 5-byte
// field whole.
static void padded(char* field, size_t width, const std::string& s)
{
    memset(field, ' ', width);
    memcpy(field, s.data(), s.size() < width ? s.size() : width);
}

static void flag(char* field, bool on) { memcpy(field, on ? "-1" : " 0", 2); }

PcbSysRec sys_record(const SysConfig& c)
{
    // Starting from blanks gives any byte not assigned below a fixed value.
    PcbSysRec r;
    memset(&r, ' ', sizeof r);
    flag(r.display, c.display);
    flag(r.printer, false);
    flag(r.keep_4, false);
    flag(r.alarm, false);
    r.sysop_flag = ' ';
    flag(r.error_corrected, c.error_corrected);
    r.graphics = c.graphics;
    padded(r.port_rate, 5, c.port_rate);
    padded(r.connect_rate, 5, c.connect);
    r.user_record = (uint16_t)c.user_record;
    padded(r.first_name, 15, c.first_name);
    padded(r.password, 12, c.password);
    // Zeroed first because sscanf leaves them alone when the text does not parse. "12:00" gives
    // 720 minutes after midnight.
    int h = 0, m = 0;
    sscanf(c.logon_time.c_str(), "%d:%d", &h, &m);
    r.logon_minutes = (uint16_t)(h * 60 + m);
    r.zero_54 = 0;
    padded(r.logon_hhmm, 5, c.logon_time);
    // One byte cannot hold every conference number, so it stops at 255 and the 16-bit field below
    // has the whole one: conference 300 is stored as 255 here and as 300 there.
    r.conference_byte = (uint8_t)(c.conference < 255 ? c.conference : 255);
    r.added_minutes = 0;
    r.credit_minutes = (uint16_t)c.credit_minutes;
    padded(r.language, 4, c.language);
    padded(r.full_name, 25, c.full_name);
    r.minutes_left = (int16_t)c.minutes_left;
    r.node_byte = (uint8_t)c.node;
    padded(r.event_time, 5, "04:00");
    memcpy(r.event_active, "0 ", 2);
    memcpy(r.event_may_wait, "0 ", 2);
    // A single character, so it is a digit only for ports 0 to 9.
    r.com_port = (char)('0' + c.com_port);
    r.ansi_ok = c.graphics == 'Y';
    r.event_byte = 0;
    r.conference = (uint16_t)c.conference;
    return r;
}

std::string bytes_of(const void* p, size_t n) { return std::string((const char*)p, n); }

// One bit for each conference, rounded up to whole bytes and never under 5: 41 conferences take 6
// bytes, 8 take 5.
uint16_t conf_bytes_of(uint16_t conferences)
{
    uint16_t n = (uint16_t)(conferences / 8 + (conferences % 8 != 0));
    return n < 5 ? 5 : n;
}

// Unlike padded(), fills with NULs. Text as long as the field or longer leaves no NUL at its end.
static void text_field(char* field, size_t width, const std::string& s)
{
    memset(field, 0, width);
    memcpy(field, s.data(), s.size() < width ? s.size() : width);
}

// The parts follow one another with no separator, so a reader can place them only by the sizes in
// the header. Header and parts are therefore made from the same config fields.
std::string users_file(const UsersConfig& c)
{
    UsersHeader h;
    memset(&h, 0, sizeof h);
    h.version = c.version;
    h.record_size = c.record_size;
    h.conferences = c.conferences;
    h.tpa_present = c.tpa;
    h.tpa_size_1 = c.tpa_size_1;
    h.tpa_size_2 = c.tpa_size_2;
    UserRec u;
    memset(&u, 0, sizeof u);
    text_field(u.name, sizeof u.name, c.name);
    text_field(u.city, sizeof u.city, c.city);
    text_field(u.password, sizeof u.password, c.password);
    text_field(u.data_phone, sizeof u.data_phone, c.data_phone);
    text_field(u.home_phone, sizeof u.home_phone, c.home_phone);
    u.last_date_on = c.last_date_on;
    text_field(u.last_time_on, sizeof u.last_time_on, "11:30");
    u.security = c.security;
    u.times_on = 12;
    u.page_len = 23;
    u.uploads = 3;
    u.downloads = 4;
    u.expire_date = c.expire_date;
    u.expired_security = c.expired_security;
    text_field(u.user_comment, sizeof u.user_comment, "likes walls");
    // A record_size below the struct's size cuts the record short; a larger one is filled up by
    // the loop below, where each byte depends on its offset, 0xA0 at multiples of 16.
    std::string out = bytes_of(&h, sizeof h) + bytes_of(&u, c.record_size < sizeof u ? c.record_size : sizeof u);
    for (int i = (int)sizeof u; i < c.record_size; i++) out += (char)(0xA0 + i % 16);   // bytes the door keeps
    for (uint32_t i = 0; i < c.conferences; i++) {
        // A different value for each conference, 1000 for the first and 1040 for conference 40, so
        // that an entry read from the wrong place shows.
        uint32_t lmr = 1000 + i;
        out += bytes_of(&lmr, 4);
    }
    uint16_t cb = conf_bytes_of(c.conferences);
    // Each map repeats its own byte, 0x11 for the first up to 0x71 for the seventh, which tells
    // them apart.
    for (int map = 1; map <= 7; map++) out += std::string(cb, (char)(0x10 * map + 1));
    if (c.tpa) {
        for (int i = 0; i < c.tpa_size_1; i++) out += (char)('a' + i % 26);
        for (int i = 0; i < c.tpa_size_2; i++) out += (char)('A' + i % 26);
    }
    return out;
}

// MM-DD-YY as MM/DD/YY, the way DOOR.SYS writes its dates.
static std::string slashed(std::string date)
{
    for (char& c : date) if (c == '-') c = '/';
    return date;
}

// The position in the returned list is the line number, so an entry added or removed shifts all
// that follow. DOOR.SYS is what remains after the two tests.
std::vector<std::string> drop_lines(DropKind kind, const DropConfig& c)
{
    const std::string alias = c.alias.empty() ? c.name : c.alias;
    const std::string rate = std::to_string(c.rate);
    const std::string com = "COM" + std::to_string(c.com_port);
    const bool ansi = c.graphics == 'Y';
    if (kind == DropKind::door32)
        return {std::to_string(c.comm_type), std::to_string(c.handle), rate, c.program,
                std::to_string(c.record), c.name, alias, std::to_string(c.security),
                std::to_string(c.minutes_left), ansi ? "1" : "0", std::to_string(c.node)};
    if (kind == DropKind::dorinfo) {
        // Splits at the first blank: "MARY ANN LEE" gives "MARY" and "ANN LEE". A name without one
        // is all first name; the npos test is needed because npos + 1 wraps to 0 and would repeat
        // the whole name as the last.
        size_t blank = c.name.find(' ');
        std::string first = c.name.substr(0, blank);
        std::string last = blank == std::string::npos ? "" : c.name.substr(blank + 1);
        return {c.board_name, c.sysop_first, c.sysop_last, com, rate + " BAUD,N,8,1", "0",
                first, last, c.city, ansi ? "1" : "0", std::to_string(c.security),
                std::to_string(c.minutes_left), c.fossil ? "-1" : "0"};
    }
    // DOOR.SYS: the 52 lines of the 1988 layout, from the port to the messages left.
    const char* mode = c.graphics == 'Y' ? "GR" : c.graphics == '7' ? "7E" : "NG";
    const std::string sysop = c.sysop_last.empty() ? c.sysop_first : c.sysop_first + " " + c.sysop_last;
    const std::string last_call = slashed(c.last_call);
    // The time left appears twice, in seconds and then in minutes: 30 minutes give 1800 and 30.
    // Several literals repeat what users_file() puts in the user record, such as 12 calls, 3
    // uploads, 4 downloads and the comment.
    return {
        com + ":", rate, "8", std::to_string(c.node), "N",                           // 1-5
        "Y", "Y", "Y", "Y", c.name,                                                  // 6-10
        c.city, "555-0101", "555-0100", c.password, std::to_string(c.security),      // 11-15
        "12", last_call, std::to_string(c.minutes_left * 60), std::to_string(c.minutes_left), mode,   // 16-20
        std::to_string(c.page_length), "N", "1,2,3,4,5,6,7", "1", "12/31/99",        // 21-25
        std::to_string(c.record), "Z", "3", "4", "0",                                // 26-30
        "9999", "01/01/70", "C:\\BBS\\MAIN", "C:\\BBS\\GEN", sysop,                 // 31-35
        alias, "04:00", "Y", "N", "Y",                                               // 36-40
        "7", "0", last_call, c.time_now, "11:30",                                    // 41-45
        "9999", "0", "0", "0", "likes walls",                                        // 46-50
        "0", "0"};                                                                   // 51-52
}

std::string drop_file_name(DropKind kind, const DropConfig& c, bool dos)
{
    if (kind == DropKind::door32) return dos ? "DOOR32.SYS" : "door32.sys";
    if (kind == DropKind::doorsys) return "DOOR.SYS";
    // One digit keeps the name within the 8 characters DOS allows; a node below 1 also gets 1.
    return "DORINFO" + std::to_string(c.node >= 1 && c.node <= 9 ? c.node : 1) + ".DEF";
}

} // namespace board
