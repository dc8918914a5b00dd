// pc/dos/crt_format.cpp: the printf conversions (d i u x X o c s p %) with flags, width and precision.
#include <stdarg.h>
#include <stdint.h>
#include <string.h>
#include "pc/dos/crt_private.h"

namespace {

// Turns a printf format and its arguments into pieces of text for a FormatSink. crt_format sends
// the literal stretches straight to put; at a percent sign parse_conv fills a Conv, and the value
// goes on to number or field. Out carries the sink and the running count through all of this.
// Since put counts what it hands over, the result is the length of the whole text, even if the
// sink keeps only a part.
constexpr int FL_LEFT  = 0x01;
constexpr int FL_PLUS  = 0x02;
constexpr int FL_SPACE = 0x04;
constexpr int FL_ALT   = 0x08;
constexpr int FL_ZERO  = 0x10;

struct Conv {
    int flags;
    int width;
    int precision;                      // -1: none given
    char conv;
};

struct Out {
    FormatSink* sink;
    int count;
};

void put(Out& o, const char* s, size_t n)
{
    if (n == 0) return;
    o.sink->put(o.sink, s, n);
    o.count += (int)n;
}

// Writes in blocks of 16, so 40 characters go out as 16, 16 and 8. A zero or negative n writes
// nothing.
void pad(Out& o, char c, int n)
{
    char block[16];
    memset(block, c, sizeof block);
    while (n > 0) {
        int k = n < 16 ? n : 16;
        put(o, block, (size_t)k);
        n -= k;
    }
}

// Writes a field of `len` characters of `body` preceded by `prefix`, padded to the width.
void field(Out& o, const Conv& sp, const char* prefix, const char* body, int len, int zeros)
{
    int plen = (int)strlen(prefix);
    // For "%8d" with -123 this is 8 - 1 - 0 - 3 = 4 blanks. A field wider than the width gives a
    // negative fill and is written whole.
    int fill = sp.width - plen - zeros - len;
    if (!(sp.flags & FL_LEFT) && fill > 0) pad(o, ' ', fill);
    put(o, prefix, (size_t)plen);
    pad(o, '0', zeros);
    put(o, body, (size_t)len);
    if ((sp.flags & FL_LEFT) && fill > 0) pad(o, ' ', fill);
}

// Takes the magnitude in `value` and the sign apart, so that signed and unsigned conversions share
// the digit loop.
void number(Out& o, const Conv& sp, uint32_t value, bool negative)
{
    unsigned base = sp.conv == 'o' ? 8 : (sp.conv == 'x' || sp.conv == 'X' || sp.conv == 'p') ? 16 : 10;
    const char* digits = sp.conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    // The longest case is octal: 32 bits make at most 11 digits.
    char buf[12];
    int len = 0;
    // Digits come out lowest first, so they are stored from the end of buf backwards. Zero yields
    // no digits at all; its "0" comes from `zeros` below.
    while (value) {
        buf[sizeof buf - 1 - len++] = digits[value % base];
        value /= base;
    }
    bool is_signed = sp.conv == 'd' || sp.conv == 'i';
    char prefix[3] = {0, 0, 0};
    // A minus wins over '+', and '+' over a blank. The 0x prefix needs at least one digit, so a
    // null pointer prints as plain "0".
    if (negative) prefix[0] = '-';
    else if (is_signed && (sp.flags & FL_PLUS)) prefix[0] = '+';
    else if (is_signed && (sp.flags & FL_SPACE)) prefix[0] = ' ';
    else if ((sp.flags & FL_ALT) && base == 16 && len > 0) { prefix[0] = '0'; prefix[1] = sp.conv == 'X' ? 'X' : 'x'; }
    int zeros = 0;
    // The precision is the least number of digits: "%.5d" with 42 gives 3 zeros. With precision 0
    // the value 0 prints no digits.
    if (sp.precision >= 0) zeros = sp.precision > len ? sp.precision - len : 0;
    else if (len == 0) zeros = 1;
    // The '#' flag in octal asks for a leading zero: 8 prints as "010". Zeros already added by the
    // precision serve as well.
    if ((sp.flags & FL_ALT) && base == 8 && zeros == 0 && (len == 0 || buf[sizeof buf - len] != '0')) zeros = 1;
    // Zero padding gives way to a precision or to left alignment. It counts as digits, so it lands
    // behind the sign: "%05d" with -42 has 5 - 1 - 2 = 2 zeros and prints "-0042".
    if (sp.precision < 0 && (sp.flags & FL_ZERO) && !(sp.flags & FL_LEFT)) {
        int rest = sp.width - (int)strlen(prefix) - len;
        if (rest > zeros) zeros = rest;
    }
    field(o, sp, prefix, buf + sizeof buf - len, len, zeros);
}

// Starts just after the percent sign and returns the position of the conversion character, which
// is the terminator if the format ends early. `ap` is a reference because each '*' takes an
// argument that the caller must not read again.
const char* parse_conv(const char* f, Conv& sp, va_list& ap, int& length)
{
    sp.flags = 0;
    for (;; f++) {
        if (*f == '-') sp.flags |= FL_LEFT;
        else if (*f == '+') sp.flags |= FL_PLUS;
        else if (*f == ' ') sp.flags |= FL_SPACE;
        else if (*f == '#') sp.flags |= FL_ALT;
        else if (*f == '0') sp.flags |= FL_ZERO;
        else break;
    }
    sp.width = 0;
    if (*f == '*') {
        sp.width = va_arg(ap, int);
        // A negative width from '*' means left alignment in the positive width.
        if (sp.width < 0) { sp.flags |= FL_LEFT; sp.width = -sp.width; }
        f++;
    }
    while (*f >= '0' && *f <= '9') sp.width = sp.width * 10 + (*f++ - '0');
    sp.precision = -1;
    if (*f == '.') {
        f++;
        sp.precision = 0;
        if (*f == '*') {
            sp.precision = va_arg(ap, int);
            // A negative precision from '*' counts as none given, the same -1 as without a dot.
            if (sp.precision < 0) sp.precision = -1;
            f++;
        }
        while (*f >= '0' && *f <= '9') sp.precision = sp.precision * 10 + (*f++ - '0');
    }
    length = 0;
    // One 'h' gives -1 and "hh" gives -2, the values by which crt_format narrows the argument.
    while (*f == 'h' || *f == 'l' || *f == 'z' || *f == 't') {
        length = *f == 'h' ? length - 1 : length + 1;
        f++;
    }
    sp.conv = *f;
    return f;
}

} // namespace

// Every integer of this target is 32 bits or less: int, long, size_t and pointers are all
// taken as 32-bit words; 'h' and 'hh' cut the value as C says.
int crt_format(FormatSink* sink, const char* fmt, va_list ap)
{
    Out o = {sink, 0};
    va_list args;
    va_copy(args, ap);
    while (*fmt) {
        const char* lit = fmt;
        while (*fmt && *fmt != '%') fmt++;
        put(o, lit, (size_t)(fmt - lit));
        if (!*fmt) break;
        Conv sp;
        int length;
        fmt = parse_conv(fmt + 1, sp, args, length);
        // The format ended inside a conversion, so "50%" yields just "50".
        if (!*fmt) break;
        fmt++;
        switch (sp.conv) {
        case 'd': case 'i': {
            int32_t v = va_arg(args, int32_t);
            if (length == -1) v = (int16_t)v;
            if (length <= -2) v = (int8_t)v;
            // Negating as unsigned also works for the lowest value: -2147483648 becomes
            // 2147483648, which int32_t cannot hold.
            number(o, sp, v < 0 ? 0u - (uint32_t)v : (uint32_t)v, v < 0);
            break;
        }
        case 'u': case 'x': case 'X': case 'o': {
            uint32_t v = va_arg(args, uint32_t);
            if (length == -1) v = (uint16_t)v;
            if (length <= -2) v = (uint8_t)v;
            number(o, sp, v, false);
            break;
        }
        case 'p':
            sp.flags |= FL_ALT;
            number(o, sp, (uint32_t)(uintptr_t)va_arg(args, void*), false);
            break;
        case 'c': {
            char c = (char)va_arg(args, int);
            field(o, sp, "", &c, 1, 0);
            break;
        }
        case 's': {
            const char* s = va_arg(args, const char*);
            if (!s) s = "(null)";
            // With a precision, strnlen looks at no more than that many characters, so the text
            // needs no terminator within them.
            int len = (int)(sp.precision >= 0 ? strnlen(s, (size_t)sp.precision) : strlen(s));
            field(o, sp, "", s, len, 0);
            break;
        }
        case '%':
            put(o, "%", 1);
            break;
        default:                        // not a conversion: shown as written
            put(o, "%", 1);
            put(o, &sp.conv, 1);
            break;
        }
    }
    va_end(args);
    return o.count;
}
