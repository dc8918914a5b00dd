#!/usr/bin/env python3
"""Copies generated trees with GLEANER and with find + cp, and prints the wall-time ratio (median
of the rounds), GLEANER's peak memory and the system calls per copied file of both programs,
counted in the same run with strace -c -f, so that this figure does not depend on the machine's
load. Three trees: a small and a large one of many directories with mixed sizes, and one flat
directory of 10,000 files (every copy there is a lookup in a large directory).

usage: bench/gleaner_vs_cp.py [--gleaner build/host/bin/gleaner] [--scale 1.0] [--rounds 5]
"""
import argparse, os, random, resource, shutil, statistics, subprocess, sys, tempfile, time


def make_tree(root, dirs, files_per_dir, sizes, seed):
    rnd = random.Random(seed)
    total = 0
    for d in range(dirs):
        sub = os.path.join(root, "d%03d" % (d % 50), "s%04d" % d) if dirs > 1 else root
        os.makedirs(sub, exist_ok=True)
        for f in range(files_per_dir):
            size = rnd.choice(sizes)
            with open(os.path.join(sub, "f%03d%04d.dat" % (d % 1000, f)), "wb") as fh:
                fh.write(os.urandom(size))
            total += size
    return total


def run_timed(cmd, env=None):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(cmd, env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   shell=isinstance(cmd, str))
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, after.ru_maxrss


def syscalls(cmd, env=None):
    """Total system calls of `cmd` and all its children, from strace -c -f."""
    fd, out = tempfile.mkstemp(prefix="bench_strace_")
    os.close(fd)
    try:
        if isinstance(cmd, str):
            cmd = ["sh", "-c", cmd]
        subprocess.run(["strace", "-c", "-f", "-o", out] + cmd, env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(out) as f:
            for line in f:
                parts = line.split()
                if parts and parts[-1] == "total":
                    # "100.00  secs  usecs/call  calls  [errors]  total"
                    nums = [p for p in parts[:-1]]
                    return int(nums[3]) if len(nums) >= 4 else int(nums[-1])
    finally:
        os.unlink(out)
    return 0


def fresh(*dirs):
    for d in dirs:
        shutil.rmtree(d, ignore_errors=True)
        os.mkdir(d)


def compare(name, gleaner, src, rounds, count_calls):
    out_g = tempfile.mkdtemp(prefix="bench_g_")
    out_c = tempfile.mkdtemp(prefix="bench_c_")
    env = dict(os.environ, DOS_DRIVE_C=src, DOS_DRIVE_E=out_g)
    cp = "find '%s' -type f -name '*.dat' -print0 | xargs -0 cp -t '%s'" % (src, out_c)
    walls_g, walls_c = [], []
    peak = 0
    for _ in range(rounds):
        fresh(out_g, out_c)
        # One child at a time, so that ru_maxrss (the largest child so far) is GLEANER's.
        wall_g, rss = run_timed([gleaner, "*.DAT", "E:\\"], env)
        peak = max(peak, rss)
        wall_c, _ = run_timed(cp)
        walls_g.append(wall_g)
        walls_c.append(wall_c)
    copied = len(os.listdir(out_g))
    calls = ""
    if count_calls and copied:
        fresh(out_g, out_c)
        per_g = syscalls([gleaner, "*.DAT", "E:\\"], env) / copied
        per_c = syscalls(cp) / copied
        calls = "  syscalls/file gleaner %5.1f cp %5.1f" % (per_g, per_c)
    shutil.rmtree(out_g)
    shutil.rmtree(out_c)
    med_g, med_c = statistics.median(walls_g), statistics.median(walls_c)
    print("%-26s files %6d  gleaner %7.3f s  find+cp %7.3f s  ratio %5.2f  peak RSS %6d KB%s"
          % (name, copied, med_g, med_c, med_g / med_c, peak, calls), flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--gleaner", default=os.path.join(os.path.dirname(__file__), "..", "build", "host", "bin", "gleaner"))
    ap.add_argument("--scale", type=float, default=1.0)
    ap.add_argument("--rounds", type=int, default=5)
    a = ap.parse_args()
    gleaner = os.path.abspath(a.gleaner)
    if not os.access(gleaner, os.X_OK):
        sys.exit("build gleaner first: ./run-gleaner (it builds build/host/bin/gleaner)")
    count_calls = shutil.which("strace") is not None
    if not count_calls:
        print("strace not found: system calls per file are not counted (Debian package strace)")
    print("median of %d rounds" % a.rounds)
    work = tempfile.mkdtemp(prefix="bench_src_")
    try:
        for label, dirs, per_dir, sizes in (
                ("small tree", int(40 * a.scale) or 1, 25, [100, 3000, 20000, 200000]),
                ("large tree", int(200 * a.scale) or 1, 25, [100, 3000, 20000, 200000])):
            src = os.path.join(work, label.replace(" ", "_"))
            total = make_tree(src, dirs, per_dir, sizes, 7)
            compare("%s (%d MB)" % (label, total >> 20), gleaner, src, a.rounds, count_calls)
        src = os.path.join(work, "flat")
        make_tree(src, 1, int(10000 * a.scale) or 1, [200, 2000], 11)
        compare("one dir, %d files" % int(10000 * a.scale), gleaner, src, a.rounds, count_calls)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
