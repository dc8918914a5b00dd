// pc/host/serial_line.cpp: what stands at the other end of a virtual serial line: the
// test peer, or a connection from the settings (a telnet or raw TCP listener on
// loopback unless an address is given, a descriptor handed down by a BBS, standard
// input and output, or a pseudo terminal). Carrier follows the connection; CTS goes off
// while the connection has not taken what was sent; the connection is not read while
// RTS is off; dropping DTR hangs up, except on a board's connection, which the caller
// goes back to. A descriptor handed down keeps the flags it came with: a socket is read
// and written without blocking call by call, other descriptors get their flags back at
// the program's end. A caller whose terminal speaks UTF-8 gets each
// byte as the character the local screen shows for it and types characters that arrive
// as their code page 437 bytes.
#include "pc/host/serial_line.h"
#include "pc/process.h"
#include "pc/host/cp437.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"
#include <errno.h>
#include <limits.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <arpa/inet.h>
#include <unistd.h>
#include <string>
#include <vector>
#if HAVE_LIBTELNET
#include <libtelnet.h>
#endif

namespace pc::host {

namespace {

// CTS goes off when this much waits for the connection; the transmitter stops at the cap.
constexpr size_t OUT_HIGH = 4096, OUT_CAP = 16384;
// What was sent goes to the connection in pieces of 2 to the power of this (16 KB), and
// at every idle wait: each write is a system call, and on a local connection a wake-up of
// the reader. Once a write has left bytes behind (the caller reads slowly), every 2 KB, so
// that CTS follows the backlog closely.
constexpr unsigned WRITE_EVERY_SHIFT = 14, WRITE_EVERY_BEHIND_SHIFT = 11;
// The connection is read while fewer than this many received bytes wait for the UART.
constexpr size_t IN_LIMIT = 4096;

// Where the door's output stands in an escape sequence, for a UTF-8 caller.
enum : uint8_t { ESC_NONE, ESC_SEEN, ESC_CSI };

} // namespace

struct Connection {
    enum { LISTEN, FD, STDIO, PTY } how = FD;
    bool telnet = false;
    // A board's telnet connection: already negotiated, and still the board's after the
    // program, which never shuts it down.
    bool board = false;
    int flags_handed = -1;             // the file flags it came with, once they were changed
    int nodelay_handed = -1;           // a socket's TCP_NODELAY as it came, once it was set
    int com = 0;
    int listen_fd = -1, fd = -1, out_fd = -1;
    bool is_socket = false;
    bool hung_up = false;
    bool rts = true;
#if HAVE_LIBTELNET
    telnet_t* tn = nullptr;
    bool parsing = false;              // inside telnet_recv: the parser is freed after it
    uint8_t rx_framing = 0;            // where the caller's bytes stand in telnet's framing
#endif
    bool remote_binary = false, local_binary = false;
    bool cr_in = false, cr_out = false;
    bool behind = false;               // the last write left bytes waiting
    // The caller's terminal speaks UTF-8: code page 437 is translated both ways. The
    // backlog limits then count the caller's characters, up to three bytes each.
    bool utf8 = false;
    bool plain = true;                 // bytes go to the wire as they are: no telnet, no UTF-8
    size_t out_scale = 1;
    uint8_t out_esc = ESC_NONE;
    uint8_t in_len = 0, in_need = 0;   // the UTF-8 character being received
    uint32_t in_code = 0;
    char where[80] = "";
    LineEnd* le = nullptr;
};

namespace {

#if HAVE_LIBTELNET
const telnet_telopt_t TELOPTS[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

#endif

// A descriptor handed down goes back with the flags it came with: the board shares them.
void give_back_flags(Connection* c)
{
    if (c->fd < 0) return;
    if (c->flags_handed >= 0) fcntl(c->fd, F_SETFL, c->flags_handed);
    if (c->nodelay_handed >= 0) setsockopt(c->fd, IPPROTO_TCP, TCP_NODELAY, &c->nodelay_handed, sizeof c->nodelay_handed);
    c->flags_handed = c->nodelay_handed = -1;
}

void hang_up(Connection* c)
{
    if (c->hung_up) return;
    c->hung_up = true;
    c->le->carrier = false;
    c->le->cts = false;
    if (c->how == Connection::STDIO) return;
    give_back_flags(c);
    if (c->is_socket && !c->board) shutdown(c->fd, SHUT_RDWR);
    close(c->fd);
    c->fd = c->out_fd = -1;
#if HAVE_LIBTELNET
    if (c->tn && !c->parsing) { telnet_free(c->tn); c->tn = nullptr; }
#endif
}

#if HAVE_LIBTELNET
void telnet_event(telnet_t*, telnet_event_t* ev, void* user)
{
    Connection* c = (Connection*)user;
    // What the parser still finds after a hang-up goes nowhere.
    if (c->hung_up) return;
    switch (ev->type) {
    case TELNET_EV_DATA:
        for (size_t i = 0; i < ev->data.size; i++) {
            uint8_t b = (uint8_t)ev->data.buffer[i];
            bool skip = c->cr_in && b == 0 && !c->remote_binary;   // CR NUL is a lone CR
            c->cr_in = b == '\r';
            if (!skip) c->le->in.push_back(b);
        }
        break;
    case TELNET_EV_SEND:
        c->le->out.append(ev->data.buffer, ev->data.size);
        break;
    case TELNET_EV_IAC:
        if (ev->iac.cmd == TELNET_BREAK) c->le->in.push_back(RX_BREAK | RX_FRAMING);
        break;
    case TELNET_EV_WILL: if (ev->neg.telopt == TELNET_TELOPT_BINARY) c->remote_binary = true; break;
    case TELNET_EV_WONT: if (ev->neg.telopt == TELNET_TELOPT_BINARY) c->remote_binary = false; break;
    case TELNET_EV_DO: if (ev->neg.telopt == TELNET_TELOPT_BINARY) c->local_binary = true; break;
    case TELNET_EV_DONT: if (ev->neg.telopt == TELNET_TELOPT_BINARY) c->local_binary = false; break;
    // A protocol error hangs up; the parser lives on until telnet_recv has returned.
    case TELNET_EV_ERROR: hang_up(c); break;
    default: break;
    }
}

// The door never offers compression, but the parser starts inflating what follows a
// caller's IAC SB COMPRESS2 whatever was agreed. Such a subnegotiation reaches it under an
// option nobody knows, so that it is framed and ignored as any other.
constexpr uint8_t FR_DATA = 0, FR_IAC = 1, FR_OPTION = 2, FR_SB = 3, FR_SB_DATA = 4, FR_SB_IAC = 5;
constexpr uint8_t UNKNOWN_TELOPT = 0x8A;

uint8_t framing_after_iac(uint8_t b)
{
    if (b == TELNET_SB) return FR_SB;
    if (b >= TELNET_WILL && b <= TELNET_DONT) return FR_OPTION;
    return FR_DATA;                    // a command, or IAC IAC: a data byte
}

void refuse_compression(Connection* c, char* buf, size_t n)
{
    uint8_t st = c->rx_framing;
    for (size_t i = 0; i < n; i++) {
        uint8_t b = (uint8_t)buf[i];
        switch (st) {
        case FR_DATA: if (b == TELNET_IAC) st = FR_IAC; break;
        case FR_IAC: st = framing_after_iac(b); break;
        case FR_OPTION: st = FR_DATA; break;
        case FR_SB:
            if (b == TELNET_TELOPT_COMPRESS2) buf[i] = (char)UNKNOWN_TELOPT;
            st = FR_SB_DATA;
            break;
        case FR_SB_DATA: if (b == TELNET_IAC) st = FR_SB_IAC; break;
        default:                       // IAC inside a subnegotiation: any but SE or IAC ends it too
            st = b == TELNET_SE ? FR_DATA : b == TELNET_IAC ? FR_SB_DATA : framing_after_iac(b);
            break;
        }
    }
    c->rx_framing = st;
}

#endif

void set_nonblock(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// The flags live in the open file, which a descriptor handed down shares with the board
// (or the shell): they are noted before the change, to be put back at the end.
void set_nonblock_handed(Connection* c, int fd)
{
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_NONBLOCK)) return;
    c->flags_handed = flags;
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Sockets are read and written without blocking call by call, so that their flags never
// change, whatever ends the program.
ssize_t conn_read(Connection* c, void* buf, size_t n)
{
    return c->is_socket ? recv(c->fd, buf, n, MSG_DONTWAIT) : read(c->fd, buf, n);
}

ssize_t conn_write(Connection* c, const void* buf, size_t n)
{
    return c->is_socket ? send(c->out_fd, buf, n, MSG_DONTWAIT | MSG_NOSIGNAL) : write(c->out_fd, buf, n);
}

#if HAVE_LIBTELNET
void start_telnet(Connection* c)
{
    c->tn = telnet_init(TELOPTS, telnet_event, 0, c);
    // A board has agreed the options with its caller already: asking again would only
    // disturb them. Requests from the caller are answered as on any telnet line.
    if (c->board) return;
    // The door echoes and wants every key at once, eight bits wide both ways.
    telnet_negotiate(c->tn, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(c->tn, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(c->tn, TELNET_DO, TELNET_TELOPT_SGA);
    telnet_negotiate(c->tn, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(c->tn, TELNET_DO, TELNET_TELOPT_BINARY);
}

#else
void start_telnet(Connection*) {}
#endif

void connected(Connection* c, int fd)
{
#if !HAVE_LIBTELNET
    if (c->telnet) {
        fprintf(stderr, "virtual PC: COM%d: telnet needs a build with libtelnet (Debian libtelnet-dev)\n", c->com);
        exit(1);
    }
#endif
    c->fd = c->out_fd = fd;
    if (!c->is_socket) {
        set_nonblock_handed(c, fd);
    } else {
        int was = 0, one = 1;
        socklen_t len = sizeof was;
        bool tcp = getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &was, &len) == 0;
        if (tcp && !was && setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) == 0 && c->how == Connection::FD)
            c->nodelay_handed = 0;
    }
    c->le->carrier = true;
    c->le->cts = true;
    if (c->telnet) start_telnet(c);
}

// "[address:]port": binds loopback unless an address is given. -1 with the reason in
// `*why` when it cannot.
int listen_on(const char* address, char* where, size_t where_size, const char** why)
{
    char host[64] = "127.0.0.1";
    const char* colon = strrchr(address, ':');
    const char* port = address;
    if (colon) {
        size_t n = (size_t)(colon - address);
        if (n == 0 || n >= sizeof host) { *why = "bad address"; return -1; }
        memcpy(host, address, n);
        host[n] = 0;
        if (host[0] == '[' && host[n - 1] == ']') { memmove(host, host + 1, n - 2); host[n - 2] = 0; }
        port = colon + 1;
    }
    char* end;
    long p = strtol(port, &end, 10);
    if (!*port || *end || p < 0 || p > 65535) { *why = "bad port"; return -1; }
    struct addrinfo hints = {}, *ai;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    char ps[8];
    snprintf(ps, sizeof ps, "%ld", p);
    if (getaddrinfo(host, ps, &hints, &ai) != 0) { *why = "unknown address"; return -1; }
    int fd = socket(ai->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (fd < 0 || bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || listen(fd, 1) != 0) {
        *why = strerror(errno);
        if (fd >= 0) close(fd);
        freeaddrinfo(ai);
        return -1;
    }
    freeaddrinfo(ai);
    snprintf(where, where_size, "%s port %ld", host, p);
    return fd;
}

// ---- a caller whose terminal speaks UTF-8 ------------------------------------------

// The wire form of each byte the door writes. The controls the local screen acts on stay
// controls (NUL, which it never shows, included); Ctrl-Z, which it skips, is dropped; every
// other byte is the UTF-8 of the character the screen shows for it, so that a form feed or
// a vertical tab is the glyph there as here and not a move of the caller's cursor.
struct WireForm {
    uint8_t len;
    uint8_t b[3];
};

struct WireTable {
    WireForm of[256];
    constexpr WireTable() : of()
    {
        for (int i = 0; i < 256; i++) {
            uint16_t u = CP437[i];
            WireForm& w = of[i];
            if (i == 0 || i == 0x07 || i == 0x08 || i == 0x09 || i == 0x0A || i == 0x0D || i == 0x1B) {
                w = {1, {(uint8_t)i, 0, 0}};
            } else if (i == 0x1A) {
                w = {0, {0, 0, 0}};
            } else if (u < 0x80) {
                w = {1, {(uint8_t)u, 0, 0}};
            } else if (u < 0x800) {
                w = {2, {(uint8_t)(0xC0 | u >> 6), (uint8_t)(0x80 | (u & 0x3F)), 0}};
            } else {
                w = {3, {(uint8_t)(0xE0 | u >> 12), (uint8_t)(0x80 | ((u >> 6) & 0x3F)), (uint8_t)(0x80 | (u & 0x3F))}};
            }
        }
    }
};
constexpr WireTable WIRE;

// Puts the wire form of the door's byte at `out` (room for three bytes); returns its
// length. Escape sequences pass untouched: after ESC, a byte that ends the escape for the
// local screen goes as it is, and so do the parameters and the final letter of an ESC [
// sequence. Where the screen sees no sequence (a control or a byte from 80h up where a
// parameter belongs), the byte is translated as any other.
inline size_t wire_form(Connection* c, uint8_t b, uint8_t* out)
{
    if (c->out_esc == ESC_SEEN) {
        c->out_esc = b == '[' ? ESC_CSI : ESC_NONE;
        if (b > 0x1B && b < 0x80) { out[0] = b; return 1; }
    } else if (c->out_esc == ESC_CSI) {
        if (b >= '0' && b < 0x80) {
            if (b >= 'A' && b <= 'u') c->out_esc = ESC_NONE;
            out[0] = b;
            return 1;
        }
        c->out_esc = ESC_NONE;
    }
    if (b == 0x1B) c->out_esc = ESC_SEEN;
    const WireForm& w = WIRE.of[b];
    out[0] = w.b[0];
    out[1] = w.b[1];
    out[2] = w.b[2];
    return w.len;
}

// The code page 437 byte of a character the caller typed: the byte the screen shows it
// with, or "?" when there is none. The glyphs of the control bytes come in as "?" too: a
// caller who types a note or an arrow means a character, not Ctrl-K or Escape.
uint8_t cp437_of(uint32_t u)
{
    if (u < 0x80) return (uint8_t)u;
    for (int i = 0x80; i < 0x100; i++)
        if (CP437[i] == u) return (uint8_t)i;
    return '?';
}

// One entry the connection received, as the UART is to receive it. UTF-8 characters
// become their byte, also when they come split across reads. A malformed sequence (a
// byte no UTF-8 has, a continuation without its lead, an overlong form, a surrogate, a
// code beyond U+10FFFF, a character broken off by another byte) arrives as one "?" and
// takes no byte after it with it.
void utf8_receive(Connection* c, uint16_t e)
{
    std::deque<uint16_t>& in = c->le->in;
    if (c->in_need) {
        if (e < 0x100 && (e & 0xC0) == 0x80) {
            c->in_code = c->in_code << 6 | (e & 0x3F);
            if (--c->in_need) return;
            static constexpr uint32_t LEAST[5] = {0, 0, 0x80, 0x800, 0x10000};
            uint32_t u = c->in_code;
            bool bad = u < LEAST[c->in_len] || (u >= 0xD800 && u < 0xE000) || u > 0x10FFFF;
            in.push_back(bad ? '?' : cp437_of(u));
            return;
        }
        c->in_need = 0;
        in.push_back('?');
    }
    if (e < 0x80 || e > 0xFF) {           // ASCII, or a line condition such as a break
        in.push_back(e);
    } else if (e >= 0xC0 && e < 0xF8) {
        c->in_len = e < 0xE0 ? 2 : e < 0xF0 ? 3 : 4;
        c->in_need = (uint8_t)(c->in_len - 1);
        c->in_code = e & (0x7Fu >> c->in_len);
    } else {
        in.push_back('?');
    }
}

// The entries from `from` on, just received from the caller, turned from UTF-8.
void utf8_received(Connection* c, size_t from)
{
    std::deque<uint16_t>& in = c->le->in;
    std::vector<uint16_t> got(in.begin() + (ptrdiff_t)from, in.end());
    in.resize(from);
    for (uint16_t e : got) utf8_receive(c, e);
}

void set_utf8(Connection* c, bool on)
{
    c->utf8 = on;
    c->plain = !c->telnet && !on;
    c->out_scale = on ? 3 : 1;
}

} // namespace

static void ignore_sigpipe();

void line_from_fd(int com, LineEnd* le, int fd, bool telnet, bool utf8, bool board)
{
    ignore_sigpipe();
    Connection* c = new Connection;
    c->com = com;
    c->le = le;
    le->kind = LineEnd::CONN;
    le->conn = c;
    int type = 0;
    socklen_t len = sizeof type;
    c->is_socket = getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0;
    c->telnet = telnet || board;
    c->board = board;
    set_utf8(c, utf8);
    connected(c, fd);
}

void line_give_back(LineEnd* le)
{
    Connection* c = le->conn;
    if (!c) return;
    give_back_flags(c);
    if (c->how == Connection::STDIO && c->fd >= 0) {
        // Standard input and output stay the board's (or the shell's).
        c->fd = c->out_fd = -1;
        c->hung_up = true;
    } else if (c->board) {
        hang_up(c);
    }
}

void line_forget(LineEnd* le)
{
    Connection* c = le->conn;
    if (!c) return;
    give_back_flags(c);
    if (c->listen_fd >= 0) close(c->listen_fd);
    if (c->fd >= 0 && (c->how == Connection::LISTEN || c->how == Connection::PTY)) close(c->fd);
#if HAVE_LIBTELNET
    if (c->tn) telnet_free(c->tn);
#endif
    delete c;
    le->conn = nullptr;
}

void line_release(LineEnd* le)
{
    Connection* c = le->conn;
    if (!c) return;
    give_back_flags(c);
    hang_up(c);
    if (c->listen_fd >= 0) close(c->listen_fd);
    delete c;
    le->conn = nullptr;
}

// A caller who has gone must not end the program with SIGPIPE at the next write: the
// write fails instead and the carrier drops.
static void ignore_sigpipe() { signal(SIGPIPE, SIG_IGN); }

int line_from_setting(int com, LineEnd* le, const char* v, const char** why)
{
    ignore_sigpipe();
    if (!strcmp(v, "none")) return 0;
    // Options follow the kind of line after commas: "utf8" for every kind, "telnet" and
    // "board" for a descriptor.
    std::string kind = v;
    bool utf8 = false, fd_telnet = false, fd_board = false;
    bool is_fd = !strncmp(v, "fd:", 3);
    if (size_t comma = kind.find(','); comma != std::string::npos) {
        for (size_t at = comma + 1; at <= kind.size();) {
            size_t end = kind.find(',', at);
            if (end == std::string::npos) end = kind.size();
            std::string opt = kind.substr(at, end - at);
            if (opt == "utf8") utf8 = true;
            else if (opt == "telnet" && is_fd) fd_telnet = true;
            else if (opt == "board" && is_fd) fd_board = true;
            else {
                *why = "unknown option (the options are ,utf8 and, after fd:<n>, ,telnet or ,board)";
                return -1;
            }
            at = end + 1;
        }
        kind.resize(comma);
    }
    const char* k = kind.c_str();
    bool telnet = fd_telnet || fd_board || !strncmp(k, "telnet:", 7);
#if !HAVE_LIBTELNET
    if (telnet) { *why = "telnet needs a build with libtelnet (Debian libtelnet-dev)"; return -1; }
#endif
    if (is_fd) {
        char* end;
        long fd = strtol(k + 3, &end, 10);
        if (end == k + 3 || fd < 0 || fd > INT_MAX || *end) { *why = "use fd:<n>[,telnet|,board][,utf8]"; return -1; }
        if (fcntl((int)fd, F_GETFD) < 0) {
            static char not_open[40];
            snprintf(not_open, sizeof not_open, "descriptor %ld is not open", fd);
            *why = not_open;
            return -1;
        }
        line_from_fd(com, le, (int)fd, telnet, utf8, fd_board);
        return 1;
    }
    Connection* c = new Connection;
    c->com = com;
    c->le = le;
    c->telnet = telnet;
    if (!strncmp(k, "telnet:", 7) || !strncmp(k, "tcp:", 4)) {
        c->how = Connection::LISTEN;
        c->is_socket = true;
        c->listen_fd = listen_on(strchr(k, ':') + 1, c->where, sizeof c->where, why);
        if (c->listen_fd < 0) { delete c; return -1; }
    } else if (!strcmp(k, "stdio")) {
        c->how = Connection::STDIO;
        c->fd = 0;
        c->out_fd = 1;
        set_nonblock_handed(c, 0);
        le->carrier = le->cts = true;
    } else if (!strcmp(k, "pty")) {
        c->how = Connection::PTY;
        int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) {
            *why = strerror(errno);
            if (m >= 0) close(m);
            delete c;
            return -1;
        }
        snprintf(c->where, sizeof c->where, "%s", ptsname(m));
        fprintf(stderr, "COM%d is the terminal %s\n", com, c->where);
        c->fd = c->out_fd = m;
        set_nonblock(m);
    } else {
        *why = "use telnet:[address:]port, tcp:[address:]port, fd:<n>[,telnet|,board], stdio, pty or none, "
               "each with ,utf8 for a caller whose terminal speaks UTF-8";
        delete c;
        return -1;
    }
    le->kind = LineEnd::CONN;
    le->conn = c;
    set_utf8(c, utf8);
    return 1;
}

bool line_from_env(int com, LineEnd* le)
{
    char name[24];
    snprintf(name, sizeof name, "DOS_COM%d", com);
    const char* v = getenv(name);
    const char* why = nullptr;
    int r = line_from_setting(com, le, v, &why);
    if (r < 0) {
        fprintf(stderr, "virtual PC: DOS_COM%d=%s: %s\n", com, v, why);
        exit(1);
    }
    return r > 0;
}

void line_first_use(LineEnd* le)
{
    Connection* c = le->conn;
    if (c->how == Connection::LISTEN) {
        fprintf(stderr, "COM%d: waiting for a caller on %s (%s)\n", c->com, c->where, c->telnet ? "telnet" : "tcp");
        int fd;
        // A stop signal while no caller has come ends the program here, as at any wait; a
        // program that ends itself on a stop finds the line without a caller.
        while ((fd = accept4(c->listen_fd, nullptr, nullptr, SOCK_CLOEXEC)) < 0 && errno == EINTR
               && (stop_point(), !pc::stop_requested())) {}
        close(c->listen_fd);
        c->listen_fd = -1;
        if (fd < 0) { hang_up(c); return; }
        connected(c, fd);
    } else if (c->how == Connection::PTY) {
        // Carrier comes when a terminal program opens the other side.
        fprintf(stderr, "COM%d: waiting for a terminal on %s\n", c->com, c->where);
        for (;;) {
            struct pollfd p = {c->fd, POLLIN, 0};
            poll(&p, 1, 100);
            if (!(p.revents & POLLHUP)) break;
            stop_point();
            if (pc::stop_requested()) return;
        }
        le->carrier = le->cts = true;
    }
}

bool line_accepts(LineEnd* le)
{
    if (le->kind == LineEnd::PEER) {
        if (!le->slow_per_tick) return true;
        uint64_t tick = clock_ns() * 182 / 10 / 1000000000ull;
        if (tick != le->slow_tick) { le->slow_tick = tick; le->slow_taken = 0; }
        return le->slow_taken < le->slow_per_tick;
    }
    Connection* c = le->conn;
    return le->out.size() < (c ? OUT_CAP * c->out_scale : OUT_CAP) || (c && c->hung_up);
}

size_t line_room(LineEnd* le)
{
    if (le->kind == LineEnd::PEER) {
        if (!le->slow_per_tick) return SIZE_MAX;
        return line_accepts(le) ? le->slow_per_tick - le->slow_taken : 0;
    }
    Connection* c = le->conn;
    if (c && c->hung_up) return SIZE_MAX;
    if (c && c->utf8) {
        // In the door's bytes: each may take three on the wire.
        size_t cap = OUT_CAP * c->out_scale;
        return le->out.size() < cap ? (cap - le->out.size()) / c->out_scale : 0;
    }
    return le->out.size() < OUT_CAP ? OUT_CAP - le->out.size() : 0;
}

static bool line_write(LineEnd* le);

// Whether the bytes just added to what waits for the connection (which held `before`)
// make a write due.
static bool write_due(const LineEnd* le, size_t before)
{
    unsigned shift = le->conn->behind ? WRITE_EVERY_BEHIND_SHIFT : WRITE_EVERY_SHIFT;
    return before >> shift != le->out.size() >> shift;
}

// The bytes join what waits for the connection, which is written when a write is due.
static inline __attribute__((always_inline)) void out_append(LineEnd* le, const uint8_t* p, size_t n)
{
    size_t before = le->out.size();
    le->out.append((const char*)p, n);
    if (write_due(le, before)) line_write(le);
}

// A byte for the wire: telnet doubles IAC and follows a lone CR with NUL outside binary mode.
static inline void wire_put(LineEnd* le, Connection* c, uint8_t b)
{
    if (c->telnet) {
        if (c->cr_out && b != '\n' && !c->local_binary) le->out.push_back('\0');
        c->cr_out = b == '\r';
        if (b == 0xFF) le->out.push_back((char)0xFF);
    }
    le->out.push_back((char)b);
}

// The door's bytes to a UTF-8 caller, translated a piece at a time.
static void put_translated(LineEnd* le, Connection* c, const uint8_t* p, size_t n)
{
    constexpr size_t PIECE = 256;
    uint8_t wire[3 * PIECE];
    while (n > 0) {
        size_t k = n < PIECE ? n : PIECE, len = 0;
        for (size_t i = 0; i < k; i++) len += wire_form(c, p[i], wire + len);
        if (c->telnet) {
            size_t before = le->out.size();
            for (size_t i = 0; i < len; i++) wire_put(le, c, wire[i]);
            if (write_due(le, before)) line_write(le);
        } else {
            out_append(le, wire, len);
        }
        p += k;
        n -= k;
    }
}

void line_put_block(LineEnd* le, const uint8_t* p, size_t n)
{
    Connection* c = le->conn;
    if (le->kind == LineEnd::PEER) {
        le->out.append((const char*)p, n);
        le->slow_taken += n;
        return;
    }
    if (c && c->utf8 && !(c->hung_up && c->how != Connection::STDIO)) {
        put_translated(le, c, p, n);
        return;
    }
    if (!c || c->telnet || (c->hung_up && c->how != Connection::STDIO)) {
        for (size_t i = 0; i < n; i++) line_put(le, p[i]);
        return;
    }
    out_append(le, p, n);
}

size_t line_put_some(LineEnd* le, const uint8_t* p, size_t n)
{
    Connection* c = le->conn;
    // A raw connection that is up, the transmitter's usual case: room and append at once.
    if (c && c->plain && !c->hung_up) {
        size_t waiting = le->out.size();
        if (waiting >= OUT_CAP) return 0;
        if (n > OUT_CAP - waiting) n = OUT_CAP - waiting;
        out_append(le, p, n);
        return n;
    }
    size_t room = line_room(le);
    if (n > room) n = room;
    if (n) line_put_block(le, p, n);
    return n;
}

void line_put(LineEnd* le, uint8_t b)
{
    Connection* c = le->conn;
    if (le->kind == LineEnd::PEER) { le->out.push_back((char)b); le->slow_taken++; return; }
    if (!c || (c->hung_up && c->how != Connection::STDIO)) return;
    size_t before = le->out.size();
    if (c->utf8) {
        uint8_t wire[3];
        size_t n = wire_form(c, b, wire);
        for (size_t i = 0; i < n; i++) wire_put(le, c, wire[i]);
    } else {
        wire_put(le, c, b);
    }
    if (write_due(le, before)) line_write(le);
}

void line_dtr(LineEnd* le, bool on)
{
    if (on) return;
    if (le->kind == LineEnd::PEER) {
        if (le->hangup_on_dtr) le->carrier = false;
        return;
    }
    Connection* c = le->conn;
    if (!c || c->hung_up || c->fd < 0) return;
    line_flush(le);
    // The board's caller is not hung up: they go back to the board.
    if (!c->board) hang_up(c);
}

void line_flush(LineEnd* le)
{
    Connection* c = le->conn;
    // What the modem still holds goes out, for at most a second.
    for (int i = 0; c && i < 20 && !le->out.empty() && c->out_fd >= 0; i++) {
        line_sync(le);
        if (le->out.empty()) break;
        struct pollfd p = {c->out_fd, POLLOUT, 0};
        poll(&p, 1, 50);
    }
}

void line_rts(LineEnd* le, bool on)
{
    if (le->conn) le->conn->rts = on;
}

// Writes what the connection takes now; true when anything went or the line dropped.
static bool line_write(LineEnd* le)
{
    Connection* c = le->conn;
    if (!c || c->out_fd < 0) return false;
    // Standard output still takes what was sent before the end of input.
    if (c->hung_up && c->how != Connection::STDIO) return false;
    size_t done = 0;
    bool moved = false;
    while (done < le->out.size()) {
        ssize_t n = conn_write(c, le->out.data() + done, le->out.size() - done);
        if (n > 0) { done += (size_t)n; moved = true; continue; }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        le->out.erase(0, done);
        hang_up(c);
        return true;
    }
    le->out.erase(0, done);
    le->cts = le->out.size() < OUT_HIGH * c->out_scale;
    c->behind = !le->out.empty();
    return moved;
}

bool line_sync(LineEnd* le)
{
    Connection* c = le->conn;
    if (!c || c->out_fd < 0) return false;
    if (c->hung_up && c->how != Connection::STDIO) return false;
    bool cts_was = le->cts;
    bool moved = line_write(le);
    if (c->hung_up) return moved;
    if (le->cts != cts_was) moved = true;
    while (c->rts && le->in.size() < IN_LIMIT) {
        char buf[IN_LIMIT];
        ssize_t n = conn_read(c, buf, IN_LIMIT - le->in.size());
        if (n > 0) {
            moved = true;
            size_t from = le->in.size();
#if HAVE_LIBTELNET
            if (c->tn) {
                refuse_compression(c, buf, (size_t)n);
                c->parsing = true;
                telnet_recv(c->tn, buf, (size_t)n);
                c->parsing = false;
                if (c->hung_up) { telnet_free(c->tn); c->tn = nullptr; }
            } else
#endif
            for (ssize_t i = 0; i < n; i++) le->in.push_back((uint8_t)buf[i]);
            if (c->utf8) utf8_received(c, from);
            if (c->hung_up) return true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // End of input, or the other side is gone (a pty reads EIO): carrier drops.
        if (c->how == Connection::STDIO) { c->hung_up = true; le->carrier = false; }
        else hang_up(c);
        return true;
    }
    return moved;
}

int line_poll_fd(const LineEnd* le, short* events)
{
    const Connection* c = le->conn;
    *events = 0;
    if (!c || c->hung_up || c->fd < 0) return -1;
    if (c->rts && le->in.size() < IN_LIMIT) *events |= POLLIN;
    if (!le->out.empty() && c->out_fd == c->fd) *events |= POLLOUT;
    return c->fd;
}

} // namespace pc::host
