// pc/host/process.cpp: running a child program and ending this one, on the virtual PC.
#include "pc/process.h"
#include "pc/host/host.h"
#include "pc/host/models.h"
#include "pc/host/vdos.h"
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

// Runs a child program as a host process and waits for it, or ends this program at once. exec_wait
// prepares the arguments, environment and start directory before it forks, so the child only has
// to change directory and exec. A close-on-exec pipe then separates a program that never started
// (-1 with errno set) from one that ran (its exit status). Drive mappings and the current
// directory come from the state behind vdos::st().
extern char** environ;

namespace pc {

namespace {

constexpr size_t TAIL_MAX = 125;

bool is_command_interpreter(const char* program)
{
    return strcasecmp(program, "COMMAND.COM") == 0;
}

// The terminating NUL takes the same branch as a blank, so the last word is stored before the loop
// ends. Runs of blanks give no empty words, and quotes do not group.
std::vector<std::string> words(const char* text)
{
    std::vector<std::string> out;
    std::string w;
    for (const char* p = text;; p++) {
        if (*p == ' ' || *p == '\t' || *p == '\0') {
            if (!w.empty()) out.push_back(w);
            w.clear();
            if (!*p) break;
        } else {
            w += *p;
        }
    }
    return out;
}

// The environment of the child: ours, with the drives as this program maps them.
std::vector<std::string> child_environment()
{
    std::vector<std::string> env;
    // Inherited drive settings are left out first, so that no drive appears twice; an unmapped
    // drive is still listed, with an empty value.
    for (char** e = environ; *e; e++)
        if (strncmp(*e, "DOS_DRIVE_", 10) != 0) env.push_back(*e);
    vdos::State& s = vdos::st();
    for (int d = 0; d < vdos::NUM_DRIVES; d++) {
        std::string name = std::string("DOS_DRIVE_") + (char)('A' + d) + "=";
        env.push_back(name + (s.drives[d].mapped ? s.drives[d].root : ""));
    }
    return env;
}

std::string current_host_dir()
{
    vdos::State& s = vdos::st();
    const vdos::Drive& d = s.drives[s.current];
    if (!d.mapped) return ".";
    char dos[vdos::MAX_CWD + 8];
    snprintf(dos, sizeof dos, "%c:\\%s", 'A' + s.current, d.cwd.c_str());
    char host[4096];
    return host::host_path_of(dos, host, sizeof host) ? host : d.root;
}

} // namespace

int32_t exec_wait(const char* program, const char* tail)
{
    if (strlen(tail) > TAIL_MAX) {
        errno = E2BIG;
        return -1;
    }
    std::vector<std::string> argv;
    std::string path;
    if (is_command_interpreter(program)) {
        const char* shell = getenv("SHELL");
        path = shell && *shell ? shell : "/bin/sh";
        argv.push_back(path);
        const char* t = tail;
        while (*t == ' ') t++;
        // "/C dir" passes "dir" to the shell. A bare "/c" ends at t[2], where t + 3 would lie
        // beyond the terminator, hence the empty string.
        if ((t[0] == '/' || t[0] == '-') && (t[1] == 'c' || t[1] == 'C') && (t[2] == ' ' || !t[2])) {
            argv.push_back("-c");
            argv.push_back(t[2] ? t + 3 : "");
        }
    } else {
        char host[4096];
        struct stat st;
        if (!host::host_path_of(program, host, sizeof host) || stat(host, &st) != 0) {
            errno = ENOENT;
            return -1;
        }
        if (!S_ISREG(st.st_mode) || access(host, X_OK) != 0) {
            errno = ENOEXEC;
            return -1;
        }
        path = host;
        argv.push_back(path);
        for (const std::string& w : words(tail)) argv.push_back(w);
    }
    std::vector<std::string> env = child_environment();
    std::vector<char*> cargv, cenv;
    // These pointers lead into the strings of argv and env, which must stay unchanged until
    // execve.
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (std::string& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    std::string dir = current_host_dir();

    // A pipe closed by a successful exec tells the parent whether the program started.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        errno = ENOMEM;
        return -1;
    }
    // Buffered output goes out before the child can print anything of its own.
    fflush(nullptr);
    bool console = host::console_suspend();
    pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        if (chdir(dir.c_str()) != 0) { /* the child starts where we are */ }
        execve(path.c_str(), cargv.data(), cenv.data());
        int e = errno;
        if (write(report[1], &e, sizeof e) < 0) { /* nothing more to tell */ }
        _exit(127);
    }
    // While the parent held this end open, the read below would never see end of file.
    close(report[1]);
    int exec_errno = 0;
    if (pid < 0) {
        exec_errno = ENOMEM;
    } else {
        ssize_t n;
        do n = read(report[0], &exec_errno, sizeof exec_errno); while (n < 0 && errno == EINTR);
        // No bytes means that exec succeeded and closed the pipe.
        if (n != (ssize_t)sizeof exec_errno) exec_errno = 0;
    }
    close(report[0]);
    int status = 0;
    // A child whose exec failed is waited for too, so no zombie remains.
    if (pid > 0) while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (console) host::console_resume();
    if (exec_errno) {
        errno = exec_errno == ENOENT ? ENOENT : exec_errno == ENOMEM ? ENOMEM
              : exec_errno == E2BIG ? E2BIG : exec_errno == ENOEXEC || exec_errno == EACCES ? ENOEXEC : EINVAL;
        return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status) & 0xFF;
    // 256 lies outside the exit codes 0 to 255, so callers can tell the two apart.
    return 0x0100;      // ended by a signal: as a child that Ctrl-C ended
}

// _Exit runs no atexit handlers or destructors, so console and serial lines are ended explicitly
// first.
void exit_quick(int code)
{
    host::console_end();
    host::uart_program_end();
    _Exit(code);
}

} // namespace pc
