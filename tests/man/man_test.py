#!/usr/bin/env python3
"""The man pages against the programs they describe. Usage: man_test.py <bin dir> <tools dir>
(the host build's programs, and where mzwrite and farlink were built)."""
import os
import re
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
MAN = os.path.join(ROOT, "man")
BIN, TOOLS = (os.path.abspath(d) for d in sys.argv[1:3])
STANDIN = [sys.executable, os.path.join(ROOT, "tools", "standin_board.py")]
SECTIONS = ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "EXAMPLES", "SEE ALSO")
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL " + what, flush=True)
    return cond


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=60, **kw)


def pages():
    return sorted(f for f in os.listdir(MAN) if re.fullmatch(r"[a-z-]+\.[1-8]", f))


def rendered(page):
    """The page as plain text, one line per paragraph (lines too long to fill)."""
    out = run(["groff", "-man", "-Tascii", "-P-cbou", "-rLL=2000n", os.path.join(MAN, page)])
    return out.stdout


def section(text, name):
    """The text of one section, its lines joined with single blanks."""
    got, inside = [], False
    for line in text.splitlines():
        if re.fullmatch(r"[A-Z][A-Z ]*", line):
            inside = line == name
        elif inside:
            got.append(line)
    return " ".join(" ".join(got).split())


def usage_of(help_text):
    """The usage lines of a --help text: from "usage:" on, with the lines that continue it
    (indented past the prefix), joined with single blanks; None when there is none."""
    lines = help_text.splitlines()
    for i, line in enumerate(lines):
        m = re.match(r"\s*usage:\s+", line, re.I)
        if not m:
            continue
        got = [line[m.end():]]
        for more in lines[i + 1:]:
            if not re.match(r" {7,}\S", more):
                break
            got.append(more)
        return " ".join(" ".join(got).split())
    return None


def lint_and_render():
    for page in pages():
        path = os.path.join(MAN, page)
        out = run(["groff", "-ww", "-man", "-z", path])
        check(out.returncode == 0 and out.stdout + out.stderr == "", "%s: groff -ww says %r" % (page, out.stderr))
        out = run(["mandoc", "-T", "lint", path])
        check(out.stdout + out.stderr == "", "%s: mandoc -T lint says %r" % (page, out.stdout + out.stderr))
        out = run(["man", "--warnings", "-l", path], env=dict(os.environ, MANWIDTH="80", MANPAGER="cat", PAGER="cat"))
        name = page.rsplit(".", 1)[0]
        check(out.returncode == 0 and out.stderr == "" and re.search(r"^NAME\n\s+%s\s+-\s+\S" % re.escape(name), out.stdout, re.M),
              "%s: man -l gives %d, %r, %r" % (page, out.returncode, out.stderr, out.stdout[:200]))
        long = [n + 1 for n, line in enumerate(out.stdout.splitlines()) if len(line) > 80]
        check(not long, "%s: rendered lines past 80 columns: %r" % (page, long[:5]))
        text = rendered(page)
        missing = [s for s in SECTIONS if not section(text, s)]
        check(not missing, "%s: sections missing or empty: %r" % (page, missing))
        # Every page it refers to is one of ours or on the system.
        for ref, sec in re.findall(r"([a-z][a-z0-9-]*)\((\d)\)", section(text, "SEE ALSO")):
            ours = os.path.exists(os.path.join(MAN, "%s.%s" % (ref, sec)))
            check(ours or run(["man", "-w", sec, ref]).returncode == 0, "%s: SEE ALSO %s(%s) is no page" % (page, ref, sec))
        # A page of ours named anywhere in it exists in that section.
        for ref, sec in re.findall(r"\b(gleaner|mknode|door|oneliner|standin-board)\((\d)\)", text):
            check(os.path.exists(os.path.join(MAN, "%s.%s" % (ref, sec))), "%s: names %s(%s), which is not ours" % (page, ref, sec))


# Each page and the program whose --help it describes: the command line, and what in the
# page's synopsis stands for the program's own usage (the door page names any door).
HELP = [
    ("gleaner.1", [os.path.join(BIN, "gleaner"), "--help"], {}),
    ("gleaner.1", [os.path.join(BIN, "gleaner"), "/?"], {}),
    ("gleaner.1", [os.path.join(BIN, "gleaner"), "/m", "/?", "x", "a:"], {}),
    ("mknode.1", [os.path.join(BIN, "mknode"), "--help"], {}),
    ("mknode.1", [os.path.join(BIN, "mknode"), "--node", "2", "-h"], {}),
    ("oneliner.6", [os.path.join(BIN, "oneliner"), "--help"], {}),
    ("oneliner.6", [os.path.join(BIN, "oneliner"), "-u", "-?"], {}),
    ("door.7", [os.path.join(BIN, "oneliner"), "-h"], {"oneliner ": "door ", "[<wall directory>]": "[door's arguments]"}),
    ("standin-board.1", STANDIN + ["--help"], {}),
    ("standin-board.1", STANDIN + ["--kind", "door32", "-h"], {}),
]


def help_matches_synopsis():
    for page, args, names in HELP:
        what = "%s: %s" % (page, " ".join(os.path.basename(a) for a in args[1:]) if args[0] == sys.executable else " ".join(args[1:]))
        out = run(args, cwd=TOOLS)
        usage = usage_of(out.stdout)
        if not check(out.returncode == 0 and out.stderr == "" and usage,
                     "%s: exit %d, error stream %r, standard output %r" % (what, out.returncode, out.stderr, out.stdout[:200])):
            continue
        for mine, shown in names.items():
            usage = usage.replace(mine, shown)
        text = rendered(page)
        synopsis = section(text, "SYNOPSIS")
        check(usage == synopsis, "%s: --help's usage and the page's SYNOPSIS differ:\n     help: %s\n     page: %s"
              % (what, usage, synopsis))
        # Every option the help lists is described in the page's OPTIONS.
        options = section(text, "OPTIONS")
        listed = set(re.findall(r"^\s{1,4}(-[-A-Za-z?]+)", out.stdout, re.M))
        listed |= set(re.findall(r"(?:^|[\[ |])(--?[a-z][-a-z]*|/[mM?])(?=[\] ])", synopsis))
        undocumented = sorted(o for o in listed if not re.search(r"(^|[\s,(])%s([\s,)]|$)" % re.escape(o), options))
        check(not undocumented, "%s: options missing from the page's OPTIONS: %r" % (what, undocumented))


# Tools without a page: --help on standard output, exit code 0, the usage naming them.
TOOL_HELP = [("mzwrite", ["--help"]), ("mzwrite", ["-h"]), ("farlink", ["--help"])]

# Wrong arguments: the usage on the error stream, nothing on standard output, the code each
# program has always given.
WRONG = [
    ([os.path.join(BIN, "gleaner")], 2),
    ([os.path.join(BIN, "gleaner"), "/x", "/?"], 2),
    ([os.path.join(BIN, "gleaner"), "gle*.*", "--help"], 2),
    ([os.path.join(BIN, "mknode")], 2),
    ([os.path.join(BIN, "mknode"), "--bogus", "node"], 2),
    ([os.path.join(BIN, "oneliner"), "-x"], 99),
    ([os.path.join(TOOLS, "mzwrite")], 2),
    ([os.path.join(TOOLS, "farlink"), "plan"], 2),
    (STANDIN + ["--port", "0"], 2),
]


def the_tools_and_wrong_arguments():
    for tool, args in TOOL_HELP:
        out = run([os.path.join(TOOLS, tool), *args])
        check(out.returncode == 0 and out.stderr == "" and (usage_of(out.stdout) or "").startswith(tool + " "),
              "%s %s: exit %d, %r, %r" % (tool, " ".join(args), out.returncode, out.stderr, out.stdout[:200]))
    for args, code in WRONG:
        out = run(args, cwd=TOOLS)
        shown = " ".join(os.path.basename(a) for a in args)
        check(out.returncode == code and out.stdout == "" and usage_of(out.stderr),
              "%s: exit %d (want %d), standard output %r, error stream %r" % (shown, out.returncode, code, out.stdout[:200],
                                                                              out.stderr[:200]))
    out = run([os.path.join(ROOT, "run-door"), "--help"])
    check(out.returncode == 0 and out.stderr == "" and "./run-door [--local] [--port <n>] [<node directory>]" in out.stdout,
          "run-door --help: exit %d, %r, %r" % (out.returncode, out.stderr, out.stdout))


for test in (lint_and_render, help_matches_synopsis, the_tools_and_wrong_arguments):
    before = len(failures)
    test()
    if len(failures) == before:
        print("ok   " + test.__name__, flush=True)
if failures:
    print("man tests: %d failed" % len(failures))
    sys.exit(1)
print("man tests: all passed")
