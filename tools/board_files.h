// tools/board_files.h: writers of the board's files for the node maker and the tests
// (host only): PCBOARD.DAT, PCBOARD.SYS and USERS.SYS as the board leaves them for a door,
// and the drop files of the other boards: DOOR32.SYS, DOOR.SYS and DORINFOn.DEF.
#pragma once
#include <stdint.h>
#include <map>
#include <string>
#include <vector>
#include "doorlib/core/records.h"

namespace board {

// PCBOARD.DAT: 198 lines of version 14.5, every line in place. `paths` is the directory
// prefix (ending in a backslash) of PCBTEXT and the caller log.
struct DatConfig {
    std::string paths;
    std::string sysop_name = "SYSOP";
    std::string board_name = "The Wall BBS";
    std::string port = "COM1";
    int node = 1;
    int kbd_minutes = 5;
    int retry_seconds = 30;
    int highest_conference = 40;
    bool network = true;
    std::map<int, std::string> lines;   // further lines by number, replacing the defaults
};
std::vector<std::string> dat_lines(const DatConfig& c);
std::string dat_text(const std::vector<std::string>& lines);   // CR LF after each line

// PCBOARD.SYS: a caller as the board hands it over.
struct SysConfig {
    std::string first_name = "JOHN";
    std::string full_name = "JOHN DOE";
    std::string password = "SECRET";
    char graphics = 'Y';              // 'Y', 'N' or '7'
    std::string connect = "Local";    // "Local" or a rate
    std::string port_rate = "38400";
    bool error_corrected = true;
    int minutes_left = 30;
    int credit_minutes = 0;
    std::string logon_time = "12:00";
    int user_record = 2;
    int conference = 0;
    int node = 1;
    int com_port = 1;
    bool display = true;
    std::string language;             // "" or ".SPA"
};
PcbSysRec sys_record(const SysConfig& c);
std::string bytes_of(const void* p, size_t n);

// USERS.SYS: the header, the user record (padded to `record_size`), the last-message-read
// table, seven conference bitmaps and the two TPA areas.
struct UsersConfig {
    std::string name = "JOHN DOE";
    std::string city = "SPRINGFIELD, USA";
    std::string password = "SECRET";
    std::string data_phone = "555-0100";
    std::string home_phone = "555-0101";
    uint16_t security = 20;
    uint16_t expire_date = 0;
    uint16_t expired_security = 10;
    uint16_t last_date_on = 46000;
    uint16_t version = 1450;
    uint16_t record_size = 218;
    uint16_t conferences = 41;
    bool tpa = true;
    uint16_t tpa_size_1 = 16, tpa_size_2 = 8;
};
std::string users_file(const UsersConfig& c);
uint16_t conf_bytes_of(uint16_t conferences);

// A caller as a board of today hands them to a door in a drop file. Every line of the three
// files comes from these fields; dat_text() gives the file's bytes (CR LF after each line).
enum class DropKind { door32, doorsys, dorinfo };
struct DropConfig {
    int comm_type = 0;                // DOOR32.SYS: 0 local, 1 serial, 2 telnet
    int handle = 0;                   // DOOR32.SYS: the COM port number, or the socket's descriptor
    int com_port = 0;                 // DOOR.SYS and DORINFOn.DEF: COMn, 0 for a local caller
    long rate = 0;                    // the connect rate, 0 for a local caller
    std::string program = "MKNODE 1.0";
    std::string board_name = "The Wall BBS";
    std::string sysop_first = "SYSOP", sysop_last = "";
    std::string name = "JOHN DOE";    // the caller's real name
    std::string alias;                // the caller's handle; "" is the real name
    std::string city = "SPRINGFIELD, USA";
    std::string password = "SECRET";
    char graphics = 'Y';              // 'Y' ANSI, 'N' plain text, '7' plain text on a 7-bit line
    int security = 20;
    int minutes_left = 30;
    int node = 1;
    int record = 2;                   // the caller's record number, 1 the first
    int page_length = 24;
    bool fossil = false;              // DORINFOn.DEF's line 13
    std::string last_call = "01-01-27";   // MM-DD-YY
    std::string time_now = "12:00";       // HH:MM, the time of this call
};
std::vector<std::string> drop_lines(DropKind kind, const DropConfig& c);
// The file's name as a board writes it: `door32.sys` on Linux, DOOR32.SYS for DOS (`dos`);
// DORINFOn.DEF carries the node's digit, DORINFO1.DEF beyond node 9.
std::string drop_file_name(DropKind kind, const DropConfig& c, bool dos);

} // namespace board
