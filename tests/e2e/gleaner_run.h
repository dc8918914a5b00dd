// tests/e2e/gleaner_run.h: runs the gleaner program on temporary drive trees.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct RunResult {
    std::string out, err;
    int code = -1;
};

inline std::string slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class GleanerTest : public ::testing::Test {
protected:
    std::string base;                         // holds one host directory per drive
    std::map<char, std::string> drives;       // drive letter -> host directory
    std::map<std::string, std::string> env;   // further settings for the run
    unsigned time_limit = 60;                 // seconds; a run that hangs is killed (code -1)
    std::string argv0 = GLEANER_BIN;          // the program's name as it is started
    int child_umask = -1;                     // the run's umask, when set

    void SetUp() override
    {
        char tmpl[] = "/tmp/gleaner_e2e_XXXXXX";
        base = mkdtemp(tmpl);
    }
    void TearDown() override
    {
        std::string cmd = "chmod -R u+w '" + base + "' && rm -rf '" + base + "'";
        (void)!system(cmd.c_str());
    }
    // Maps drive `d` to a fresh directory and returns it.
    std::string drive(char d)
    {
        std::string dir = base + "/drive_" + std::string(1, d);
        ::mkdir(dir.c_str(), 0755);
        drives[d] = dir;
        return dir;
    }
    // "C:/A/B.TXT" style helpers on the host side of a drive.
    std::string hpath(const std::string& p) const
    {
        std::string rel = p.substr(3);
        for (char& c : rel) if (c == '\\') c = '/';
        return drives.at(p[0]) + "/" + rel;
    }
    // Writes a file, making the directories on its way.
    void put(const std::string& p, const std::string& data) const
    {
        std::string full = hpath(p);
        for (size_t i = drives.at(p[0]).size() + 1; i < full.size(); i++)
            if (full[i] == '/') ::mkdir(full.substr(0, i).c_str(), 0755);
        std::ofstream(full, std::ios::binary) << data;
    }
    std::string get(const std::string& p) const { return slurp(hpath(p)); }
    bool has(const std::string& p) const { return access(hpath(p).c_str(), F_OK) == 0; }
    void attrib(const std::string& p, unsigned char a) const
    {
        ASSERT_EQ(0, setxattr(hpath(p).c_str(), "user.dos.attrib", &a, 1, 0));
    }
    unsigned char attrib_of(const std::string& p) const
    {
        unsigned char a = 0;
        getxattr(hpath(p).c_str(), "user.dos.attrib", &a, 1);
        return a;
    }

    // Starts gleaner with `args`, from host directory `cwd` (default: drive C:'s root).
    // Standard output goes to `out_fd` when given, else to a file that finish() reads.
    pid_t start(const std::vector<std::string>& args, const std::string& cwd = "", int out_fd = -1)
    {
        pid_t pid = fork();
        if (pid == 0) exec_gleaner(args, cwd, out_fd);
        return pid;
    }
    // In a child process: the run's settings, streams and time limit, then gleaner itself.
    [[noreturn]] void exec_gleaner(const std::vector<std::string>& args, const std::string& cwd, int out_fd)
    {
        std::string out_file = base + "/.stdout", err_file = base + "/.stderr";
        for (char d = 'A'; d <= 'Z'; d++) {
            std::string var = std::string("DOS_DRIVE_") + d;
            if (drives.count(d)) setenv(var.c_str(), drives[d].c_str(), 1);
            else if (d == 'C') setenv(var.c_str(), "", 1);
            else unsetenv(var.c_str());
        }
        for (auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        if (child_umask >= 0) umask((mode_t)child_umask);
        std::string dir = !cwd.empty() ? cwd : drives.count('C') ? drives['C'] : base;
        if (chdir(dir.c_str()) != 0) _exit(126);
        int o = out_fd >= 0 ? out_fd : open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(o, 1);
        dup2(e, 2);
        alarm(time_limit);
        std::vector<char*> argv;
        argv.push_back((char*)argv0.c_str());
        for (const std::string& a : args) argv.push_back((char*)a.c_str());
        argv.push_back(nullptr);
        execv(GLEANER_BIN, argv.data());
        _exit(127);
    }
    // Waits for a run that start() began; its standard output is read from the file.
    RunResult finish(pid_t pid)
    {
        int status = 0;
        waitpid(pid, &status, 0);
        RunResult r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = slurp(base + "/.stdout");
        r.err = slurp(base + "/.stderr");
        return r;
    }
    RunResult run(const std::vector<std::string>& args, const std::string& cwd = "")
    {
        return finish(start(args, cwd));
    }
    // Waits until the host file `path` exists (the run got to it); false after 20 s.
    static bool wait_for_file(const std::string& path)
    {
        for (int i = 0; i < 200000; i++) {
            if (access(path.c_str(), F_OK) == 0) return true;
            usleep(100);
        }
        return false;
    }
};

inline const std::string& usage_text()
{
    static const std::string text =
        "\nBrennhollow BBS    (555) 014-2601 UNIX & DOS    GLEANER V1.1\n\n"
        "Usage:  gleaner [/m] [/M] <file(s)> <target>\n\n"
        "Target Drive MUST have Drive letter A:  B: etc, and must exist\n"
        "The option /M or /m will MOVE the file: Default is: Copy\n"
        "Target is FULL path., File(s) DO NOT include a path, wildcards OK\n\n"
        "  gleaner /m gle*.* a:\n"
        "  gleaner gle*.* a:\\src\n"
        "  gleaner /M gle*.* e:\\dl1\n";
    return text;
}

// Names a parameterised case after its `what` field.
inline auto case_name = [](const auto& info) {
    std::string n = info.param.what;
    for (char& ch : n) if (!isalnum((unsigned char)ch)) ch = '_';
    return n;
};
