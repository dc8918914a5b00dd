// tools/mknode.cpp: makes a node directory that a door accepts: PCBOARD.DAT, PCBOARD.SYS,
// USERS.SYS, PCBTEXT, the wall's display files and an empty caller log; or, with
// --dropfile, the drop file of another kind of board (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF)
// and the wall's display files alone, as those boards leave a door nothing else.
//
//   mknode [options] <dir>     (mknode --help lists them)
//
// The paths in PCBOARD.DAT are relative to the node (the door runs with the node as its
// current directory) unless --dos names the node's DOS directory. A directory that holds
// another board's files is left alone; one made by mknode is made again.
#include "tools/board_files.h"
#include "tools/pcbtext_writer.h"
#include "doorlib/platform/timer/days.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

static const char MARK_NAME[] = "MKNODE.TXT";
static const char* const BOARD_FILES[] = {"PCBOARD.DAT", "PCBOARD.SYS", "USERS.SYS", "PCBTEXT",
                                          "DOOR32.SYS", "DOOR.SYS"};

// A board's file by its upper-case name: those above and DORINFOn.DEF of any node.
static bool is_board_file(const std::string& name)
{
    for (const char* f : BOARD_FILES)
        if (name == f) return true;
    return name.size() >= 12 && name.compare(0, 7, "DORINFO") == 0 && name.compare(name.size() - 4, 4, ".DEF") == 0;
}

// The usage: on the error stream with exit code 2 after a wrong argument, on standard
// output with exit code 0 when asked for (--help).
[[noreturn]] static void usage(FILE* out = stderr, int code = 2)
{
    fprintf(out,
            "usage: mknode [--name \"FIRST LAST\"] [--local | --remote <rate>] [--graphics Y|N|7]\n"
            "              [--security <n>] [--minutes <n>] [--node <n>] [--port COMn] [--kbd <minutes>]\n"
            "              [--dos <dir>] [--dropfile door32|doorsys|dorinfo] [--telnet <fd>] <dir>\n"
            "Makes a node directory for trying a door: a PCBoard node, or with --dropfile the\n"
            "drop file of another board.\n"
            "  --name \"FIRST LAST\"   the caller's name (JOHN DOE)\n"
            "  --local               a caller on the sysop's console (the default)\n"
            "  --remote <rate>       a caller on the serial port at this connect rate\n"
            "  --graphics Y|N|7      ANSI colour, plain text, or plain text on a 7-bit line (Y)\n"
            "  --security <n>        the caller's security level (20)\n"
            "  --minutes <n>         minutes left (30)\n"
            "  --node <n>            the node number (1)\n"
            "  --port COMn           the port name in PCBOARD.DAT (COM1)\n"
            "  --kbd <minutes>       the keyboard inactivity limit (5)\n"
            "  --dos <dir>           the node's DOS directory, for absolute paths (C:\\NODE1\\)\n"
            "  --dropfile door32|doorsys|dorinfo\n"
            "                        a node of another board: its drop file instead of the\n"
            "                        PCBoard files (door32.sys, DOOR32.SYS with --dos)\n"
            "  --telnet <fd>         with --dropfile: the caller's connection is descriptor fd\n"
            "                        (DOOR32.SYS comm type 2; the others name COM1)\n"
            "  -h, --help            this text\n");
    exit(code);
}

// True when the directory holds a board's files that mknode did not write.
static bool foreign_board(const fs::path& dir)
{
    if (fs::exists(dir / MARK_NAME)) return false;
    for (auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        for (char& c : name) c = (char)toupper((unsigned char)c);
        if (is_board_file(name)) return true;
    }
    return false;
}

// Before mknode makes its own node again: the board files it wrote last time go, so that a
// node made for one kind of board holds no stale files of another.
static void remove_board_files(const fs::path& dir)
{
    std::vector<fs::path> gone;
    for (auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        for (char& c : name) c = (char)toupper((unsigned char)c);
        if (is_board_file(name)) gone.push_back(entry.path());
    }
    std::error_code ec;
    for (auto& path : gone) fs::remove(path, ec);
}

static bool write_file(const fs::path& path, const std::string& bytes)
{
    // Binary mode keeps the "\r\n" pairs and the raw records as they are on every host, and trunc
    // drops what an earlier run left in the file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return (bool)out;
}

static std::string wall_plain()
{
    return "\r\n"
           "  THE WALL\r\n"
           "  --------\r\n"
           "  Callers of this board leave a line here for the next ones to read.\r\n"
           "  Be kind: what you write stays up for everybody.\r\n"
           "\r\n";
}

// The ANSI caller's version: colour codes and the caller's name through the board's macros.
static std::string wall_graphics()
{
    return "@CLS@\r\n"
           "@X0E  T H E   W A L L@X07\r\n"
           "@X06  ~~~~~~~~~~~~~~~~~@X07\r\n"
           "@X0B  Hello @FIRST@!@X07 Callers of @X0FThe Wall BBS@X07 leave a line here for the\r\n"
           "  next ones to read. Be kind: what you write stays up for everybody.\r\n"
           "\r\n";
}

static int number_arg(const char* text, int low, int high, const char* what)
{
    // strtol leaves `end` at the start when it finds no digits, and at the first character it
    // can't use otherwise. So "" and "abc" fail the first test and "30x" fails the second. A value
    // too big for long comes back as the largest long, which the range test turns away.
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high) {
        fprintf(stderr, "mknode: %s must be a number from %d to %d\n", what, low, high);
        exit(2);
    }
    return (int)v;
}

static std::string upper(std::string s)
{
    // The cast matters: toupper is undefined for a negative char, which a name with bytes above
    // 127 could give.
    for (char& c : s) c = (char)toupper((unsigned char)c);
    return s;
}

static void clock_now(struct tm* lt)
{
    time_t now = time(nullptr);
    localtime_r(&now, lt);
}

// A node of another kind of board: its drop file, the wall's display files and the mark.
static int make_drop_node(const fs::path& node, const std::string& kind_name, const std::string& name,
                          const board::SysConfig& sys, const board::UsersConfig& users,
                          const board::DatConfig& dat, int telnet_fd)
{
    board::DropKind kind = kind_name == "door32" ? board::DropKind::door32
                         : kind_name == "doorsys" ? board::DropKind::doorsys : board::DropKind::dorinfo;
    board::DropConfig c;
    bool remote = sys.connect != "Local" || telnet_fd >= 0;
    int port = dat.port.size() == 4 && dat.port.compare(0, 3, "COM") == 0 && dat.port[3] >= '1' && dat.port[3] <= '8'
                   ? dat.port[3] - '0' : 1;
    c.rate = !remote ? 0 : sys.connect != "Local" ? atol(sys.connect.c_str()) : 38400;
    // A caller on a descriptor reaches DOOR.SYS and DORINFO doors through COM1
    // (DOS_COM1=fd:<n>,board), DOOR32.SYS doors through the descriptor itself.
    c.com_port = !remote ? 0 : telnet_fd >= 0 ? 1 : port;
    c.comm_type = !remote ? 0 : telnet_fd >= 0 ? 2 : 1;
    c.handle = !remote ? 0 : telnet_fd >= 0 ? telnet_fd : port;
    c.name = name;
    c.graphics = sys.graphics;
    c.security = users.security;
    c.minutes_left = sys.minutes_left;
    c.node = dat.node;
    struct tm lt;
    clock_now(&lt);
    char hhmm[6], date[9];
    strftime(hhmm, sizeof hhmm, "%H:%M", &lt);
    strftime(date, sizeof date, "%m-%d-%y", &lt);
    c.time_now = hhmm;
    c.last_call = date;
    std::string file = board::drop_file_name(kind, c, !dat.paths.empty());
    bool ok = write_file(node / file, board::dat_text(board::drop_lines(kind, c)))
           && write_file(node / "WALL", wall_plain())
           && write_file(node / "WALLG", wall_graphics())
           && write_file(node / MARK_NAME, "This node directory was made by mknode; mknode may make it again.\r\n");
    if (!ok) {
        fprintf(stderr, "mknode: cannot write the files in %s\n", node.string().c_str());
        return 1;
    }
    std::string line = !remote ? std::string("local caller")
                     : telnet_fd >= 0 ? "telnet caller on descriptor " + std::to_string(telnet_fd)
                     : "remote " + std::to_string(c.rate) + " caller on COM" + std::to_string(c.com_port);
    printf("node %d in %s: %s for %s, %s, graphics %c, security %d, %d minutes left\n", c.node,
           node.string().c_str(), file.c_str(), name.c_str(), line.c_str(), c.graphics, c.security, c.minutes_left);
    return 0;
}

int main(int argc, char** argv)
{
    board::DatConfig dat;
    board::SysConfig sys;
    board::UsersConfig users;
    std::string dir;
    std::string name = "JOHN DOE";
    std::string dropfile;   // "" for a PCBoard node
    int telnet_fd = -1;
    bool kbd_given = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) usage();
            return argv[++i];
        };
        if (a == "--help" || a == "-h") usage(stdout, 0);
        else if (a == "--name") name = upper(value());
        else if (a == "--local") sys.connect = "Local";
        else if (a == "--remote") sys.connect = std::to_string(number_arg(value(), 300, 99999, "the rate"));
        else if (a == "--graphics") {
            std::string g = upper(value());
            if (g != "Y" && g != "N" && g != "7") usage();
            sys.graphics = g[0];
        } else if (a == "--security") users.security = (uint16_t)number_arg(value(), 0, 65535, "the security level");
        else if (a == "--minutes") sys.minutes_left = number_arg(value(), -32768, 32767, "the minutes");
        else if (a == "--node") dat.node = sys.node = number_arg(value(), 1, 250, "the node");
        else if (a == "--port") dat.port = upper(value());
        else if (a == "--kbd") dat.kbd_minutes = number_arg(value(), 0, 60, "the keyboard limit"), kbd_given = true;
        else if (a == "--dropfile") {
            dropfile = value();
            if (dropfile != "door32" && dropfile != "doorsys" && dropfile != "dorinfo") usage();
        } else if (a == "--telnet") telnet_fd = number_arg(value(), 0, 65535, "the descriptor");
        else if (a == "--dos") dat.paths = value();
        else if (!a.empty() && a[0] == '-') {
            fprintf(stderr, "mknode: unknown option %s\n", a.c_str());
            usage();
        }
        else if (dir.empty()) dir = a;
        else usage();
    }
    if (dir.empty() || name.empty() || name.size() > 25) usage();
    if (dropfile.empty() && telnet_fd >= 0) {
        fprintf(stderr, "mknode: --telnet is for a node with a drop file (--dropfile)\n");
        exit(2);
    }
    if (!dropfile.empty() && kbd_given) {
        fprintf(stderr, "mknode: --kbd is for a PCBoard node: a drop file holds no inactivity limit\n");
        exit(2);
    }
    dat.lines[71] = "-1";   // callers may type characters from 128 up: accents, box drawing
    if (!dat.paths.empty() && dat.paths.back() != '\\') dat.paths += '\\';

    fs::path node(dir);
    std::error_code ec;
    fs::create_directories(node, ec);
    if (!fs::is_directory(node)) {
        fprintf(stderr, "mknode: cannot make the directory %s\n", dir.c_str());
        return 1;
    }
    if (foreign_board(node)) {
        fprintf(stderr, "mknode: %s holds another board's files; it is left as it is\n", dir.c_str());
        return 1;
    }

    remove_board_files(node);
    if (!dropfile.empty()) return make_drop_node(node, dropfile, name, sys, users, dat, telnet_fd);

    std::string first = name.substr(0, name.find(' '));
    sys.first_name = first.substr(0, 15);
    sys.full_name = name;
    users.name = name;
    sys.com_port = dat.port.size() == 4 && dat.port.compare(0, 3, "COM") == 0 && dat.port[3] >= '1' && dat.port[3] <= '8'
                       ? dat.port[3] - '0' : 0;
    struct tm lt;
    clock_now(&lt);
    char hhmm[6];
    snprintf(hhmm, sizeof hhmm, "%02d:%02d", lt.tm_hour, lt.tm_min);
    sys.logon_time = hhmm;
    users.last_date_on = (uint16_t)(days_of_date(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) - 3);

    PcbSysRec rec = board::sys_record(sys);
    PcbTextWriter text;
    text.set_runtime_texts();
    bool ok = write_file(node / "PCBOARD.DAT", board::dat_text(board::dat_lines(dat)))
           && write_file(node / "PCBOARD.SYS", board::bytes_of(&rec, sizeof rec))
           && write_file(node / "USERS.SYS", board::users_file(users))
           && text.write((node / "PCBTEXT").string())
           && write_file(node / "WALL", wall_plain())
           && write_file(node / "WALLG", wall_graphics())
           && write_file(node / ("CALLER" + std::to_string(dat.node)), "")
           && write_file(node / MARK_NAME, "This node directory was made by mknode; mknode may make it again.\r\n");
    if (!ok) {
        fprintf(stderr, "mknode: cannot write the files in %s\n", dir.c_str());
        return 1;
    }
    printf("node %d in %s: %s, %s caller, graphics %c, security %u, %d minutes left, port %s\n",
           dat.node, dir.c_str(), name.c_str(), sys.connect == "Local" ? "local" : ("remote " + sys.connect).c_str(),
           sys.graphics, users.security, sys.minutes_left, dat.port.c_str());
    return 0;
}
