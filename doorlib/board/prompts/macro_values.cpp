// doorlib/board/prompts/macro_values.cpp: the values that the value macros show.
//
// Texts of the user record fill their fields without a terminator when they are full,
// so each is copied bounded by its field. Values are shown as they are: a macro inside
// one is not expanded again.
#include "doorlib/board/prompts/macro.h"
#include "doorlib/board/prompts/datetime.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/timer/countdown.h"
#include <string.h>

static void field_text(char* out, const char* field, size_t field_size)
{
    size_t n = strnlen(field, field_size);
    memcpy(out, field, n);
    out[n] = '\0';
}
#define FIELD(out, f) field_text(out, f, sizeof(f))

static int minutes_used()
{
    int used = (int)minutes_now() - (int)caller_state.logon_minutes;
    return used < 0 ? used + 1440 : used;
}

int macro_value(uint8_t token, char* out)
{
    const UserRec& user = caller_state.user;
    out[0] = '\0';
    switch (token) {
    case MT_BOARDNAME: FIELD(out, board_state.board_name); break;
    case MT_BPS: long_to_str(out, caller_state.shown_speed); break;
    case MT_CITY: FIELD(out, user.city); break;
    case MT_DATAPHONE: FIELD(out, user.data_phone); break;
    case MT_DAYBYTES: num_commas(out, (int32_t)user.day_dl_bytes); break;
    case MT_DLBYTES: num_commas(out, (int32_t)user.dl_bytes); break;
    case MT_DLFILES: num_commas(out, user.downloads); break;
    case MT_EVENT: FIELD(out, board_state.event_time); break;
    case MT_EXPDATE: strcpy(out, date_from_days(user.expire_date)); break;
    case MT_EXPDAYS:
        if (user.expire_date != 0 && user.expire_date >= caller_state.logon_days)
            num_commas(out, (int32_t)user.expire_date - caller_state.logon_days);
        break;
    case MT_FIRSTU:
        FIELD(out, caller_state.first_name);
        for (char* c = out; *c; c++)
            if (*c >= 'a' && *c <= 'z') *c = (char)(*c - 'a' + 'A');
        break;
    case MT_FIRST: FIELD(out, caller_state.first_name); break;
    case MT_HOMEPHONE: FIELD(out, user.home_phone); break;
    case MT_LASTDATEON: strcpy(out, date_from_days(user.last_date_on)); break;
    case MT_LASTTIMEON: FIELD(out, user.last_time_on); break;
    case MT_MSGLEFT: num_commas(out, (int32_t)user.msgs_left); break;
    case MT_MSGREAD: num_commas(out, (int32_t)user.msgs_read); break;
    case MT_NODE:
        if (board_state.network) long_to_str(out, board_state.node_number);
        break;
    case MT_NUMTIMESON: num_commas(out, user.times_on); break;
    case MT_OPTEXT: FIELD(out, prompt_state.optext); break;
    case MT_SECURITY: long_to_str(out, caller_state.security_level); break;
    case MT_SYSDATE: date_today(out); break;
    case MT_SYSOPIN: FIELD(out, board_state.sysop_in); break;
    case MT_SYSOPOUT: FIELD(out, board_state.sysop_out); break;
    case MT_SYSTIME: time_now(out); break;
    case MT_TIMELEFT: long_to_str(out, minutes_left()); break;
    case MT_TIMEUSED: long_to_str(out, minutes_used()); break;
    case MT_TOTALTIME: long_to_str(out, minutes_used() + user.minutes_today); break;
    case MT_UPBYTES: num_commas(out, (int32_t)user.ul_bytes); break;
    case MT_UPFILES: num_commas(out, user.uploads); break;
    case MT_USER: FIELD(out, caller_state.display_name); break;
    // Actions.
    case MT_AUTOMORE: case MT_BEEP: case MT_CLREOL: case MT_CLS: case MT_MORE: case MT_PAUSE:
    case MT_POFF: case MT_PON: case MT_QOFF: case MT_QON: case MT_WAIT: case MT_COLOR:
        return -1;
    // The rest are recognised and show nothing.
    default: break;
    }
    // A control character in a value (a caller may have put an escape sequence in his
    // name) is shown as a dot, so the value cannot drive either screen.
    for (char* c = out; *c; c++)
        if ((uint8_t)*c < 0x20 || *c == 0x7F) *c = '.';
    return 0;
}
