#!/usr/bin/env python3
"""Copies one generated tree with GLEANER and with find + cp, and prints the wall-time ratio and
GLEANER's peak memory. Two trees: many directories of mixed sizes, and one flat directory of
10,000 files (every copy there is a lookup in a large directory).

usage: bench/gleaner_vs_cp.py [--gleaner build/host/bin/gleaner] [--scale 1.0]
"""
import argparse, os, random, resource, shutil, subprocess, sys, tempfile, time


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
    subprocess.run(cmd, env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, shell=isinstance(cmd, str))
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, after.ru_maxrss, after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime


def compare(name, gleaner, src, rounds):
    out_g = tempfile.mkdtemp(prefix="bench_g_")
    out_c = tempfile.mkdtemp(prefix="bench_c_")
    env = dict(os.environ, DOS_DRIVE_C=src, DOS_DRIVE_E=out_g)
    best_g = best_c = None
    peak = 0
    for _ in range(rounds):
        for d in (out_g, out_c):
            shutil.rmtree(d)
            os.mkdir(d)
        # One child at a time, so that ru_maxrss (the largest child so far) is GLEANER's.
        wall_g, rss, _ = run_timed([gleaner, "*.DAT", "E:\\"], env)
        peak = max(peak, rss)
        wall_c, _, _ = run_timed("find '%s' -type f -name '*.dat' -print0 | xargs -0 cp -t '%s'" % (src, out_c))
        best_g = wall_g if best_g is None else min(best_g, wall_g)
        best_c = wall_c if best_c is None else min(best_c, wall_c)
    copied = len(os.listdir(out_g))
    shutil.rmtree(out_g)
    shutil.rmtree(out_c)
    print("%-28s files %6d  gleaner %7.3f s  find+cp %7.3f s  ratio %5.2f  gleaner peak RSS %6d KB"
          % (name, copied, best_g, best_c, best_g / best_c, peak))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--gleaner", default=os.path.join(os.path.dirname(__file__), "..", "build", "host", "bin", "gleaner"))
    ap.add_argument("--scale", type=float, default=1.0)
    ap.add_argument("--rounds", type=int, default=3)
    a = ap.parse_args()
    gleaner = os.path.abspath(a.gleaner)
    if not os.access(gleaner, os.X_OK):
        sys.exit("build gleaner first: ./run-gleaner (it builds build/host/bin/gleaner)")
    work = tempfile.mkdtemp(prefix="bench_src_")
    try:
        for label, dirs, per_dir, sizes in (
                ("small tree", int(40 * a.scale) or 1, 25, [100, 3000, 20000, 200000]),
                ("large tree", int(200 * a.scale) or 1, 25, [100, 3000, 20000, 200000])):
            src = os.path.join(work, label.replace(" ", "_"))
            total = make_tree(src, dirs, per_dir, sizes, 7)
            compare("%s (%d MB)" % (label, total >> 20), gleaner, src, a.rounds)
        src = os.path.join(work, "flat")
        total = make_tree(src, 1, int(10000 * a.scale) or 1, [200, 2000], 11)
        compare("one dir, %d files" % int(10000 * a.scale), gleaner, src, a.rounds)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
