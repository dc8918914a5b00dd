#!/usr/bin/env python3
"""tools/check_floors.py: the runtime's floors, checked from its includes and its objects.

The floors of doorlib/, from the bottom: core, platform, console, board. A file may include
and call only what lives on its own floor or below.

  check_floors.py [--objects DIR] [--nm NM] [--map]

Reads the includes of every file under doorlib/ and fails (exit 1) on one that names a
higher floor. With --objects, also reads the undefined and defined symbols of the runtime's
archives found under DIR (libdoorlib_<floor>.a of the host build, libdos_door_*.a of the
dos build) with nm, and fails on an object that uses a symbol defined on a higher floor. With --map, prints the
floors, the arrows between floors and the circles of files (includes and, with
--objects, calls) with their sizes.
"""
import argparse
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FLOORS = ["core", "platform", "console", "board"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"(doorlib/[^"]+)"', re.M)


def floor_of(path):
    parts = path.split("/")
    if len(parts) < 3 or parts[0] != "doorlib" or parts[1] not in FLOORS:
        return None
    return FLOORS.index(parts[1])


def unit_of(path):
    """A source with its header is one unit: doorlib/x/y.cpp and doorlib/x/y.h."""
    return os.path.splitext(path)[0]


def runtime_files():
    out = []
    for base, _, names in os.walk(os.path.join(ROOT, "doorlib")):
        for n in names:
            if n.endswith((".cpp", ".h")):
                out.append(os.path.relpath(os.path.join(base, n), ROOT))
    return sorted(out)


def include_arrows(files):
    arrows = set()
    for f in files:
        with open(os.path.join(ROOT, f), encoding="utf-8", errors="replace") as fh:
            for target in INCLUDE.findall(fh.read()):
                if unit_of(target) != unit_of(f):
                    arrows.add((unit_of(f), unit_of(target), "include"))
    return arrows


def archives(objdir):
    """The runtime's archives under objdir: libdoorlib_<floor>.a of the host build,
    libdos_door_<floor>[_<room>].a of the dos build."""
    found = []
    for base, _, names in os.walk(objdir):
        for n in names:
            m = re.match(r"lib(?:doorlib|dos_door)_(%s)(?:_(\w+))?\.a$" % "|".join(FLOORS), n)
            if m:
                found.append((os.path.join(base, n), m.group(1), m.group(2)))
    return found


def member_unit(floor, room, member, files):
    stem = re.sub(r"\.(cpp|S)\.o(bj)?$", "", member)
    where = f"doorlib/{floor}/" + (f"{room}/" if room else "")
    hits = [unit_of(f) for f in files if f.startswith(where) and os.path.basename(unit_of(f)) == stem
            and f.endswith(".cpp")]
    return hits[0] if len(hits) == 1 else None


def call_arrows(objdir, nm, files):
    defined_in, uses = {}, {}
    count = 0
    for path, floor, room in archives(objdir):
        out = subprocess.run([nm, "-A", path], capture_output=True, text=True).stdout
        for line in out.splitlines():
            m = re.match(r"^[^:]*:([^:]+):\s*(?:[0-9a-fA-F]+\s+)?([A-Za-z])\s+(\S+)$", line)
            if not m:
                continue
            member, kind, name = m.groups()
            unit = member_unit(floor, room, member, files)
            if unit is None:
                continue
            count += 1
            if kind == "U":
                uses.setdefault(unit, set()).add(name)
            elif kind in "TDBRVWC":
                defined_in.setdefault(name, set()).add(unit)
    arrows = set()
    for unit, names in uses.items():
        for name in names:
            for target in defined_in.get(name, ()):
                if target != unit:
                    arrows.add((unit, target, name))
    return arrows, count


def circles(arrows):
    graph = {}
    for a, b, _ in arrows:
        graph.setdefault(a, set()).add(b)
        graph.setdefault(b, set())
    index, low, stack, on, out = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in graph[v]:
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                out.append(sorted(comp))

    sys.setrecursionlimit(10000)
    for v in list(graph):
        if v not in index:
            visit(v)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--objects", help="a build directory whose runtime objects are read with nm")
    ap.add_argument("--nm", default="nm")
    ap.add_argument("--map", action="store_true")
    args = ap.parse_args()

    files = runtime_files()
    strays = [f for f in files if floor_of(f) is None]
    arrows = include_arrows(files)
    calls = set()
    if args.objects:
        calls, count = call_arrows(args.objects, args.nm, files)
        if count == 0:
            print(f"no runtime objects under {args.objects}", file=sys.stderr)
            return 1
    faults = []
    for f in strays:
        faults.append(f"{f}: not on a floor (doorlib/<{'|'.join(FLOORS)}>/...)")
    for a, b, how in sorted(arrows | calls):
        fa, fb = floor_of(a + ".x"), floor_of(b + ".x")
        if fa is not None and fb is not None and fb > fa:
            what = "includes" if how == "include" else f"calls {how} of"
            faults.append(f"{a} ({FLOORS[fa]}) {what} {b} ({FLOORS[fb]})")
    if args.map:
        between = {}
        for a, b, _ in arrows | calls:
            fa, fb = floor_of(a + ".x"), floor_of(b + ".x")
            if fa is not None and fb is not None and fa != fb:
                between.setdefault((FLOORS[fa], FLOORS[fb]), set()).add((a, b))
        print("floors, bottom up:", " < ".join(FLOORS))
        for (fa, fb), pairs in sorted(between.items(), key=lambda kv: (FLOORS.index(kv[0][0]), FLOORS.index(kv[0][1]))):
            up = FLOORS.index(fb) > FLOORS.index(fa)
            print(f"  {fa} -> {fb}: {len(pairs)} file arrows{'  (RUNS UP)' if up else ''}")
        for label, arr in (("includes", arrows), ("includes and calls", arrows | calls)):
            if label != "includes" and not calls:
                continue
            cs = circles(arr)
            print(f"circles of {label}: {len(cs)}" + "".join(
                f"\n  {len(c)} files on {sorted({FLOORS[floor_of(u + '.x')] for u in c})}: {', '.join(c)}" for c in cs))
    for f in faults:
        print("FLOOR:", f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
