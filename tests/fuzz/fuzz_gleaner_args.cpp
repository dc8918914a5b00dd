// tests/fuzz/fuzz_gleaner_args.cpp: any command line through GLEANER's main, on a small
// tree (drive C: the sources, D: the target's drive), with either switch character.
// The run must end through its one way out with code 0, 1 or 2: 0 with the usage on
// standard output and nothing gathered when the command line asks for help ("--help"
// first, or "?" among the switches), 2 exactly when it is a usage error (a model of the
// switch rules below decides both), else the count line comes last and, for a copy, counts the "Copied:" lines; every file a
// line names lies in the target with the bytes of the last source of its name; the start
// drive and directory are current again and no file is left open.
//
// Input: a byte of choices (bit 0: '-' as the switch character), then the words of the
// command line, each up to a 0xFF byte.
#include "doorlib/board/runtime.h"
#include "tests/fuzz/gleaner_in_process.h"
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>
#include "pc/host/host.h"

jmp_buf gleaner_exit_point;
FILE* gleaner_out;
FILE* gleaner_err;
void (*gleaner_at_exit)();

static std::string root;

static void put(const std::string& name, const std::string& bytes)
{
    FILE* f = fopen((root + name).c_str(), "wb");
    if (!f) abort();
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

static std::string host_bytes(const char* dos_name)
{
    char host[4096];
    if (!pc::host::host_path_of(dos_name, host, sizeof host)) return "<none>";
    std::ifstream in(host, std::ios::binary);
    if (!in) return "<none>";
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The tree of every run: sources on C:, the target directories on D:.
static void make_tree()
{
    std::filesystem::remove_all(root + "/C");
    std::filesystem::remove_all(root + "/D");
    for (const char* d : {"/C", "/C/SUB", "/C/SUB/DEEP", "/D", "/D/OUT"}) mkdir((root + d).c_str(), 0755);
    put("/C/GLEANER.TXT", "gleaner");
    put("/C/GLE.C", "gle c");
    put("/C/README", "no extension");
    put("/C/SUB/GLEAN.TXT", "in sub");
    put("/C/SUB/OTHER.DAT", "other");
    put("/C/SUB/DEEP/GLEANER.TXT", "the same name deeper");
    put("/D/OUT/OLD.TXT", "already there");
}

// What the command line asks for, as the switch rules say: switches come first, a
// doubled switch character or a lone one ends them, "?" among them is help, a letter
// other than m or M is invalid (a later m or M lets the run go on), the end of a word
// whose last letter was invalid ends them; then two words are needed, the pattern short
// and without a path, the target a drive letter of a drive that is there and a colon,
// short enough for the names built in it.
enum Asked { ASKS_RUN, ASKS_USAGE, ASKS_HELP };

static Asked asked_for(const std::vector<std::string>& words, char sw)
{
    if (words.size() > 1 && words[1] == "--help") return ASKS_HELP;
    size_t at = 1;
    bool ok = true;
    while (at < words.size()) {
        const std::string& w = words[at];
        if (w.empty() || w[0] != sw) break;
        if (w.size() > 1 && w[1] == sw) { at++; break; }
        bool last_invalid = false;
        for (size_t i = 1; i < w.size(); i++) {
            if (w[i] == '?') return ASKS_HELP;
            bool valid = w[i] == 'm' || w[i] == 'M';
            if (valid) ok = true;
            else ok = false;
            last_invalid = !valid;
        }
        at++;
        if (w.size() == 1 || last_invalid) break;
    }
    if (!ok || words.size() - at < 2) return ASKS_USAGE;
    const std::string& pattern = words[at];
    const std::string& target = words[at + 1];
    if (pattern.size() > 12 || target.size() > 79) return ASKS_USAGE;
    if (target.size() < 2 || target[1] != ':') return ASKS_USAGE;
    char letter = (char)(target[0] & ~0x20);
    if (letter != 'C' && letter != 'D') return ASKS_USAGE;
    if (pattern.find_first_of(":\\/") != std::string::npos) return ASKS_USAGE;
    // The names built in the target (its absolute form, a backslash, an 8.3 name) fit in 80.
    char full[DOS_PATH_MAX];
    if (target.size() == 2) return ASKS_RUN;
    if (!pc::full_path(full, target.c_str(), sizeof full)) return ASKS_USAGE;
    size_t len = strlen(full);
    return len + (full[len - 1] == '\\' ? 0 : 1) + 12 > 79 ? ASKS_USAGE : ASKS_RUN;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    if (root.empty()) {
        char tmpl[] = "/tmp/fuzz_args_XXXXXX";
        root = mkdtemp(tmpl);
    }
    char sw = (data[0] & 1) ? '-' : '/';
    std::vector<std::string> words = {"GLEANER"};
    size_t at = 1;
    while (at < size && words.size() < 8) {
        const uint8_t* end = (const uint8_t*)memchr(data + at, 0xFF, size - at);
        size_t n = end ? (size_t)(end - (data + at)) : size - at;
        words.push_back(std::string((const char*)data + at, strnlen((const char*)data + at, n)));
        at += n + 1;
    }
    make_tree();
    pc::host::reset_empty();
    pc::host::set_drive('C', (root + "/C").c_str());
    pc::host::set_drive('D', (root + "/D").c_str());
    pc::host::set_current('D', "\\OUT");
    pc::host::set_current('C', "\\SUB");        // C: the current drive
    pc::host::set_switch_char(sw);
    pc::host::clock_set_virtual(1000);
    runtime_reset();
    gleaner_at_exit = nullptr;

    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    char* out_text = nullptr;
    char* err_text = nullptr;
    size_t out_len = 0, err_len = 0;
    gleaner_out = open_memstream(&out_text, &out_len);
    gleaner_err = open_memstream(&err_text, &err_len);
    Asked asked = asked_for(words, sw);
    int code = -1;
    if (int jumped = setjmp(gleaner_exit_point)) code = jumped & 0xFF;
    else gleaner_main((int)words.size(), argv.data());
    if (gleaner_at_exit) gleaner_at_exit();       // after finish_run it has nothing to do
    fclose(gleaner_out);
    fclose(gleaner_err);
    std::string out(out_text, out_len), err(err_text, err_len);
    free(out_text);
    free(err_text);

    if (code < 0 || code > 2) abort();
    if ((code == 2) != (asked == ASKS_USAGE)) {
        fprintf(stderr, "exit code %d, usage %sexpected\n%s", code, asked == ASKS_USAGE ? "" : "not ", err.c_str());
        abort();
    }
    if (asked == ASKS_HELP) {
        // Invalid letters before the "?" are still named on the error stream, and only they.
        bool err_only_invalid = true;
        for (size_t p = 0; p < err.size();) {
            if (err.compare(p, 27, "Invalid command line option") != 0) err_only_invalid = false;
            size_t end = err.find('\n', p);
            p = end == std::string::npos ? err.size() : end + 1;
        }
        if (code != 0 || out.find("Usage:") == std::string::npos || out.find("Number of Files") != std::string::npos ||
            !err_only_invalid) {
            fprintf(stderr, "help asked for: exit code %d, out [%s], err [%s]\n", code, out.c_str(), err.c_str());
            abort();
        }
    } else if (code != 2) {
        const char* count_text = gleaner.move_mode ? "Number of Files Moved: " : "Number of Files Copied: ";
        size_t last = out.rfind(count_text);
        if (last == std::string::npos || out.find('\n', last) != out.size() - 1) abort();
        long count = atol(out.c_str() + last + strlen(count_text));
        long copied = 0;
        std::map<std::string, std::string> last_copy;
        for (size_t p = 0; (p = out.find("Copied: ", p)) != std::string::npos && p < last; p++) {
            if (p != 0 && out[p - 1] != '\n') continue;
            copied++;
            // "Copied: <source>\t--> <target>": the source's name now lies in the target.
            size_t tab = out.find('\t', p);
            std::string source = out.substr(p + 8, tab - p - 8);
            std::string name = source.substr(source.rfind('\\') + 1);
            std::string copy = std::string(gleaner.target_full) +
                               (gleaner.target_full[strlen(gleaner.target_full) - 1] == '\\' ? "" : "\\") + name;
            last_copy[copy] = source;                 // a later file of the same name replaces it
        }
        for (const auto& [copy, source] : last_copy)
            if (!gleaner.move_mode && host_bytes(copy.c_str()) != host_bytes(source.c_str())) {
                fprintf(stderr, "%s is not a copy of %s\n", copy.c_str(), source.c_str());
                abort();
            }
        if (!gleaner.move_mode && count != copied) abort();
    }
    char cwd[DOS_CWD_MAX];
    if (pc::dos_current_drive() != 2 || pc::dos_getcwd(0, cwd) != 0 || strcmp(cwd, "SUB") != 0) {
        fprintf(stderr, "current: drive %d, [%s]\n", pc::dos_current_drive(), cwd);
        abort();
    }
    for (int h = 5; h <= FH_MAX_HANDLE; h++)
        if (files.open_names[h][0] != '\0') abort();
    fh_close_all();
    file_free_buffers();
    pc::host::reset_empty();
    return 0;
}
