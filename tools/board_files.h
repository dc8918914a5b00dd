// tools/board_files.h: writers of the board's files for the node maker and the tests
// (host only): PCBOARD.DAT, PCBOARD.SYS and USERS.SYS as the board leaves them for a door.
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

} // namespace board
