// doorlib/core/records.h: the board's exchange records, byte for byte as they lie in
// PCBOARD.SYS and USERS.SYS.
//
// The records are kept whole and rewritten whole, so the fields that the runtime does not
// interpret (named keep_<offset>) pass through unchanged. Texts are not terminated unless
// stated; numbers are little-endian, as on the PC.
#pragma once
#include <stdint.h>
#include <stddef.h>

#pragma pack(push, 1)

// PCBOARD.SYS: the caller handed to the door and back. Flags are "-1" true, " 0" false.
struct PcbSysRec {
    char     display[2];          // 0: local display on
    char     printer[2];          // 2: printer on
    char     keep_4[2];           // 4
    char     alarm[2];            // 6: page alarm on
    char     sysop_flag;          // 8: 'N', 'X' or ' '
    char     error_corrected[2];  // 9
    char     graphics;            // 11: 'Y', 'N' or '7'
    char     keep_12;             // 12
    char     port_rate[5];        // 13: decimal text
    char     connect_rate[5];     // 18: decimal text or "Local"
    uint16_t user_record;         // 23: the caller's record in the board's user file
    char     first_name[15];      // 25: blank-padded
    char     password[12];        // 40: blank-padded
    uint16_t logon_minutes;       // 52: minutes since midnight
    uint16_t zero_54;             // 54: written as 0
    char     logon_hhmm[5];       // 56: HH:MM
    char     keep_61[4];          // 61
    uint8_t  conference_byte;     // 65: the conference when below 255, else FFh
    char     keep_66[10];         // 66
    uint16_t added_minutes;       // 76
    uint16_t credit_minutes;      // 78
    char     language[4];         // 80: blank-padded extension
    char     full_name[25];       // 84: blank-padded
    int16_t  minutes_left;        // 109
    uint8_t  node_byte;           // 111: the node number; FFh: it follows the record
    char     event_time[5];       // 112: HH:MM
    char     event_active[2];     // 117: "-1" or "0 "
    char     event_may_wait[2];   // 119: "-1" or "0 "
    char     keep_121[4];         // 121
    char     com_port;            // 125: '0' to '8'
    char     keep_126[2];         // 126
    uint8_t  ansi_ok;             // 128: 0 or 1
    char     keep_129[11];        // 129
    uint8_t  event_byte;          // 140
    char     keep_141;            // 141
    uint16_t conference;          // 142
};

// USERS.SYS, part 1: what the rest of the file holds.
struct UsersHeader {
    uint16_t version;             // 0: 1450 or more
    uint8_t  keep_2[4];           // 2
    uint16_t record_size;         // 6: bytes of the user record in the file
    uint16_t conferences;         // 8: entries of the per-conference tables
    uint8_t  keep_10[4];          // 10
    uint8_t  tpa_present;         // 14
    uint8_t  keep_15[16];         // 15
    uint16_t tpa_size_1;          // 31
    uint16_t tpa_size_2;          // 33
    uint8_t  keep_35[4];          // 35
    uint8_t  updated;             // 39: set to 1 when the door writes the file back
};

// USERS.SYS, part 2: the first 218 bytes of the caller's user record. Texts are
// zero-terminated within their field unless they fill it.
struct UserRec {
    char     name[26];            // 0
    char     city[25];            // 26
    char     password[13];        // 51
    char     data_phone[14];      // 64
    char     home_phone[14];      // 78
    uint16_t last_date_on;        // 92: day number
    char     last_time_on[6];     // 94
    uint8_t  keep_100[5];         // 100
    uint16_t security;            // 105
    uint16_t times_on;            // 107
    uint8_t  page_len;            // 109
    uint16_t uploads;             // 110
    uint16_t downloads;           // 112
    uint32_t day_dl_bytes;        // 114
    char     user_comment[31];    // 118
    char     sysop_comment[31];   // 149
    uint16_t minutes_today;       // 180
    uint16_t expire_date;         // 182: day number, 0 for none
    uint16_t expired_security;    // 184
    uint8_t  keep_186[2];         // 186
    uint32_t dl_bytes;            // 188
    uint32_t ul_bytes;            // 192
    uint8_t  keep_196[14];        // 196
    uint32_t msgs_read;           // 210
    uint32_t msgs_left;           // 214
};

#pragma pack(pop)

static_assert(sizeof(PcbSysRec) == 144, "PCBOARD.SYS holds 144 bytes");
static_assert(offsetof(PcbSysRec, user_record) == 23 && offsetof(PcbSysRec, logon_hhmm) == 56
              && offsetof(PcbSysRec, language) == 80 && offsetof(PcbSysRec, minutes_left) == 109
              && offsetof(PcbSysRec, event_active) == 117 && offsetof(PcbSysRec, com_port) == 125
              && offsetof(PcbSysRec, ansi_ok) == 128 && offsetof(PcbSysRec, event_byte) == 140,
              "PCBOARD.SYS offsets");
static_assert(sizeof(UsersHeader) == 40 && offsetof(UsersHeader, tpa_size_1) == 31,
              "the USERS.SYS header holds 40 bytes");
static_assert(sizeof(UserRec) == 218 && offsetof(UserRec, security) == 105
              && offsetof(UserRec, user_comment) == 118 && offsetof(UserRec, expire_date) == 182
              && offsetof(UserRec, msgs_read) == 210,
              "the user record's first 218 bytes");

constexpr uint16_t PCBSYS_SIZE = 144;
constexpr uint16_t PCBSYS_SHORT_SIZE = 128;   // an older board's record, accepted on reading
constexpr uint16_t USER_REC_HELD = 218;
