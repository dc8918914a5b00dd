// doorlib/board/prompts/macro.h: @-macro substitution in texts and prompts.
#pragma once
#include <stddef.h>
#include <stdint.h>

// The macros, numbered in the order of the keyword table; MT_COLOR is "@X" and two
// hexadecimal digits.
enum MacroToken : uint8_t {
    MT_NONE = 0,
    MT_AUTOMORE, MT_BEEP, MT_BOARDNAME, MT_BPS, MT_BYTELIMIT, MT_BYTERATIO, MT_BYTESLEFT,
    MT_CITY, MT_CLREOL, MT_CLS, MT_CONFNAME, MT_CONFNUM, MT_CURMSGNUM,
    MT_DATAPHONE, MT_DAYBYTES, MT_DLBYTES, MT_DLFILES,
    MT_EVENT, MT_EXPDATE, MT_EXPDAYS,
    MT_FILERATIO, MT_FIRSTU, MT_FIRST, MT_FREESPACE,
    MT_HOMEPHONE, MT_HIGHMSGNUM,
    MT_INCONF,
    MT_KBLEFT, MT_KBLIMIT,
    MT_LASTCALLERNODE, MT_LASTCALLERSYSTEM, MT_LASTDATEON, MT_LASTTIMEON, MT_LMR, MT_LOWMSGNUM,
    MT_MINLEFT, MT_MORE, MT_MSGLEFT, MT_MSGREAD,
    MT_NODE, MT_NUMBLT, MT_NUMCALLS, MT_NUMDIR, MT_NUMTIMESON,
    MT_OFFHOURS, MT_OPTEXT,
    MT_PAUSE, MT_POFF, MT_PON, MT_PROLTR, MT_PRODESC,
    MT_QOFF, MT_QON,
    MT_SECURITY, MT_SYSDATE, MT_SYSOPIN, MT_SYSOPOUT, MT_SYSTIME,
    MT_TIMELIMIT, MT_TIMELEFT, MT_TIMEUSED, MT_TOTALTIME,
    MT_UPBYTES, MT_UPFILES, MT_USER,
    MT_WAIT, MT_WHO,
    MT_COLOR,
};
static_assert(MT_WHO == 67 && MT_COLOR == 68, "the keyword table's numbering");

// Where a macro was found.
struct MacroMatch {
    uint16_t at;        // index of its "@"; without a macro, of the "@" of one that the
                        // text's end leaves open (more text could complete it), else
                        // MACRO_NOT_OPEN
    uint16_t end;       // index just past it
    uint8_t color;      // the attribute of MT_COLOR
};

constexpr uint16_t MACRO_NOT_OPEN = 0xFFFF;

// Finds the first macro in `text` without changing it: its token, or MT_NONE.
uint8_t macro_scan(const char* text, MacroMatch* match);
// The same, and terminates the text at the macro's "@" (the caller puts it back).
uint8_t macro_find(char* text, MacroMatch* match);
// Prints `text` with its macros replaced by their values or carried out. Values are
// printed as they are: a macro inside a value is shown as text.
void macro_print(const char* text);
// A whole line in colour `attr` on a line of its own, its macros carried out; the colour
// is set back afterwards.
void print_colored_line(const char* text, uint8_t attr);
// Prints `text` as macro_print does up to a macro or an escape sequence that its end
// leaves open, for a text that goes on: returns the characters printed; the rest (at most
// 32) is to be printed in front of what follows, so that a macro or a sequence cut by a
// buffer's end still works.
size_t macro_print_part(const char* text);

// Size of the buffer a macro's value is formatted into.
constexpr int MACRO_VALUE_SIZE = 84;
// Formats the value of a value macro into `out`; an empty text for a macro that shows
// nothing. 0 for a value, -1 for a token that is an action.
int macro_value(uint8_t token, char* out);
