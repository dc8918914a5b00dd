// pc/host/serial_line.cpp: what stands at the other end of a virtual serial line: the
// test peer, or a connection from the settings (a telnet or raw TCP listener on
// loopback unless an address is given, a descriptor handed down by a BBS, standard
// input and output, or a pseudo terminal). Carrier follows the connection; CTS goes off
// while the connection has not taken what was sent; the connection is not read while
// RTS is off; dropping DTR hangs up.
#include "pc/host/serial_line.h"
#include "pc/process.h"
#include "pc/host/host.h"
#include "pc/host/machine.h"
#include <errno.h>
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

} // namespace

struct Connection {
    enum { LISTEN, FD, STDIO, PTY } how = FD;
    bool telnet = false;
    int com = 0;
    int listen_fd = -1, fd = -1, out_fd = -1;
    bool is_socket = false;
    bool hung_up = false;
    bool rts = true;
#if HAVE_LIBTELNET
    telnet_t* tn = nullptr;
#endif
    bool remote_binary = false, local_binary = false;
    bool cr_in = false, cr_out = false;
    bool behind = false;               // the last write left bytes waiting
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

void hang_up(Connection* c)
{
    if (c->hung_up) return;
    c->hung_up = true;
    c->le->carrier = false;
    c->le->cts = false;
    if (c->how == Connection::STDIO) return;
    if (c->is_socket) shutdown(c->fd, SHUT_RDWR);
    close(c->fd);
    c->fd = c->out_fd = -1;
#if HAVE_LIBTELNET
    if (c->tn) { telnet_free(c->tn); c->tn = nullptr; }
#endif
}

#if HAVE_LIBTELNET
void telnet_event(telnet_t*, telnet_event_t* ev, void* user)
{
    Connection* c = (Connection*)user;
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
    case TELNET_EV_ERROR: hang_up(c); break;
    default: break;
    }
}

#endif

void set_nonblock(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

#if HAVE_LIBTELNET
void start_telnet(Connection* c)
{
    c->tn = telnet_init(TELOPTS, telnet_event, 0, c);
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
    set_nonblock(fd);
    if (c->is_socket) {
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    c->le->carrier = true;
    c->le->cts = true;
    if (c->telnet) start_telnet(c);
}

[[noreturn]] void bad_setting(int com, const char* value, const char* why)
{
    fprintf(stderr, "virtual PC: DOS_COM%d=%s: %s\n", com, value, why);
    exit(1);
}

// "[address:]port": binds loopback unless an address is given.
int listen_on(int com, const char* value, const char* address, char* where, size_t where_size)
{
    char host[64] = "127.0.0.1";
    const char* colon = strrchr(address, ':');
    const char* port = address;
    if (colon) {
        size_t n = (size_t)(colon - address);
        if (n == 0 || n >= sizeof host) bad_setting(com, value, "bad address");
        memcpy(host, address, n);
        host[n] = 0;
        if (host[0] == '[' && host[n - 1] == ']') { memmove(host, host + 1, n - 2); host[n - 2] = 0; }
        port = colon + 1;
    }
    char* end;
    long p = strtol(port, &end, 10);
    if (!*port || *end || p < 0 || p > 65535) bad_setting(com, value, "bad port");
    struct addrinfo hints = {}, *ai;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    char ps[8];
    snprintf(ps, sizeof ps, "%ld", p);
    if (getaddrinfo(host, ps, &hints, &ai) != 0) bad_setting(com, value, "unknown address");
    int fd = socket(ai->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (fd < 0 || bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || listen(fd, 1) != 0) {
        fprintf(stderr, "virtual PC: DOS_COM%d=%s: %s\n", com, value, strerror(errno));
        exit(1);
    }
    freeaddrinfo(ai);
    snprintf(where, where_size, "%s port %ld", host, p);
    return fd;
}

} // namespace

static void ignore_sigpipe();

void line_from_fd(int com, LineEnd* le, int fd, bool telnet)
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
    c->telnet = telnet;
    connected(c, fd);
}

void line_release(LineEnd* le)
{
    Connection* c = le->conn;
    if (!c) return;
    hang_up(c);
    if (c->listen_fd >= 0) close(c->listen_fd);
    delete c;
    le->conn = nullptr;
}

// A caller who has gone must not end the program with SIGPIPE at the next write: the
// write fails instead and the carrier drops.
static void ignore_sigpipe() { signal(SIGPIPE, SIG_IGN); }

bool line_from_env(int com, LineEnd* le)
{
    ignore_sigpipe();
    char name[24];
    snprintf(name, sizeof name, "DOS_COM%d", com);
    const char* v = getenv(name);
    if (!strcmp(v, "none")) return false;
    Connection* c = new Connection;
    c->com = com;
    c->le = le;
    le->kind = LineEnd::CONN;
    le->conn = c;
    if (!strncmp(v, "telnet:", 7) || !strncmp(v, "tcp:", 4)) {
        c->telnet = v[1] == 'e';
#if !HAVE_LIBTELNET
        if (c->telnet) bad_setting(com, v, "telnet needs a build with libtelnet (Debian libtelnet-dev)");
#endif
        c->how = Connection::LISTEN;
        c->is_socket = true;
        c->listen_fd = listen_on(com, v, strchr(v, ':') + 1, c->where, sizeof c->where);
    } else if (!strncmp(v, "fd:", 3)) {
        char* end;
        long fd = strtol(v + 3, &end, 10);
        if (end == v + 3 || fd < 0 || (*end && strcmp(end, ",telnet"))) bad_setting(com, v, "use fd:<n> or fd:<n>,telnet");
        if (fcntl((int)fd, F_GETFD) < 0) bad_setting(com, v, "no such descriptor");
        delete c;
        line_from_fd(com, le, (int)fd, *end != 0);
    } else if (!strcmp(v, "stdio")) {
        c->how = Connection::STDIO;
        c->fd = 0;
        c->out_fd = 1;
        set_nonblock(0);
        le->carrier = le->cts = true;
    } else if (!strcmp(v, "pty")) {
        c->how = Connection::PTY;
        int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) bad_setting(com, v, strerror(errno));
        snprintf(c->where, sizeof c->where, "%s", ptsname(m));
        fprintf(stderr, "COM%d is the terminal %s\n", com, c->where);
        c->fd = c->out_fd = m;
        set_nonblock(m);
    } else {
        bad_setting(com, v, "use telnet:[address:]port, tcp:[address:]port, fd:<n>[,telnet], stdio, pty or none");
    }
    return true;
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
    return le->out.size() < OUT_CAP || (le->conn && le->conn->hung_up);
}

size_t line_room(LineEnd* le)
{
    if (le->kind == LineEnd::PEER) {
        if (!le->slow_per_tick) return SIZE_MAX;
        return line_accepts(le) ? le->slow_per_tick - le->slow_taken : 0;
    }
    if (le->conn && le->conn->hung_up) return SIZE_MAX;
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

void line_put_block(LineEnd* le, const uint8_t* p, size_t n)
{
    Connection* c = le->conn;
    if (le->kind == LineEnd::PEER) {
        le->out.append((const char*)p, n);
        le->slow_taken += n;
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
    if (c && !c->telnet && !c->hung_up) {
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
    if (c->telnet) {
        if (c->cr_out && b != '\n' && !c->local_binary) le->out.push_back('\0');
        c->cr_out = b == '\r';
        if (b == 0xFF) le->out.push_back((char)0xFF);
    }
    le->out.push_back((char)b);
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
    hang_up(c);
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
        ssize_t n = write(c->out_fd, le->out.data() + done, le->out.size() - done);
        if (n > 0) { done += (size_t)n; moved = true; continue; }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        le->out.erase(0, done);
        hang_up(c);
        return true;
    }
    le->out.erase(0, done);
    le->cts = le->out.size() < OUT_HIGH;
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
        ssize_t n = read(c->fd, buf, IN_LIMIT - le->in.size());
        if (n > 0) {
            moved = true;
#if HAVE_LIBTELNET
            if (c->tn) telnet_recv(c->tn, buf, (size_t)n);
            else
#endif
            for (ssize_t i = 0; i < n; i++) le->in.push_back((uint8_t)buf[i]);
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
