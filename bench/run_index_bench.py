#!/usr/bin/env python3
"""Times the home index against the walk floor, du and gdu on generated trees, in the same run.

usage: run_index_bench.py WORK [--shapes home,wide,deep,flat] [--rounds N] [--build DIR]
                          [--refwalk FILE] [--keep]

For each shape, makes WORK/<shape> with make_tree.py when it does not exist yet. Builds
bench/index_bench (CMake option ORBELLE_BENCH) into DIR (default build-bench) and the
reference walker ../shared/bench/refwalk.c (cc -O2 -pthread, 8 threads: one openat, getdents
and fstatat per entry, nothing else: the floor), installs gdu with apt-get when it is
missing, walks each tree once with every tool to warm the cache, then runs the tools in turn
for N rounds (default 7). Prints per shape the medians of wall time, CPU time and peak
resident memory of each tool, and the wall-time ratios ours/floor, ours/gdu and ours/du
(below 1: ours is faster). Trees made by the script are removed afterwards unless --keep.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(cmd):
    """Wall seconds, peak RSS (KiB) and CPU seconds (user + system) of one child process;
    its output is discarded.

    The peak comes from GNU time: a child's ru_maxrss also counts the memory of the process
    that forked it, so measuring from Python would report Python's size for small tools."""
    with tempfile.NamedTemporaryFile("r") as out:
        start = time.perf_counter()
        proc = subprocess.run(["/usr/bin/time", "-f", "%M %U %S", "-o", out.name] + cmd,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        took = time.perf_counter() - start
        if proc.returncode != 0:
            sys.exit(f"{cmd[0]} failed with status {proc.returncode}")
        peak, user, system = out.read().split()[-3:]
        return took, int(peak), float(user) + float(system)


def bench_tree(tree, tools, rounds):
    for cmd in tools.values():  # warm the cache
        run(cmd)
    load_before = os.getloadavg()[0]
    times = {name: [] for name in tools}
    rss = {name: [] for name in tools}
    cpu = {name: [] for name in tools}
    for _ in range(rounds):
        for name, cmd in tools.items():
            took, peak, cpu_seconds = run(cmd)
            times[name].append(took)
            rss[name].append(peak)
            cpu[name].append(cpu_seconds)
    print(f"load average before/after: {load_before:.1f} / {os.getloadavg()[0]:.1f}")
    for name in tools:
        print(f"{name:5} median {statistics.median(times[name]):.3f} s  "
              f"(min {min(times[name]):.3f})  CPU {statistics.median(cpu[name]):.2f} s  "
              f"peak RSS {statistics.median(rss[name]) / 1024:.1f} MiB")
    ours = statistics.median(times["ours"])
    return {name: ours / statistics.median(times[name]) for name in ("floor", "gdu", "du")}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("work")
    ap.add_argument("--shapes", default="home,wide,deep,flat")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--build", default=os.path.join(ROOT, "build-bench"))
    ap.add_argument("--refwalk", default=os.path.join(os.path.dirname(ROOT), "shared", "bench", "refwalk.c"))
    ap.add_argument("--keep", action="store_true")
    args = ap.parse_args()
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    if not os.path.isfile(args.refwalk):
        sys.exit(f"{args.refwalk}: no reference walker source (give --refwalk)")

    subprocess.run(["cmake", "-S", ROOT, "-B", args.build, "-G", "Ninja", "-DORBELLE_BENCH=ON",
                    "-DORBELLE_BUILD_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", args.build, "--target", "index_bench",
                    "-j", os.environ.get("ORBELLE_JOBS", "3")], check=True, stdout=subprocess.DEVNULL)
    refwalk = os.path.join(args.build, "refwalk")
    subprocess.run(["cc", "-O2", "-pthread", args.refwalk, "-o", refwalk], check=True)
    if shutil.which("gdu") is None:
        subprocess.run(["apt-get", "install", "-y", "gdu"], check=True, stdout=subprocess.DEVNULL)

    summary = []
    for shape in args.shapes.split(","):
        tree = os.path.join(work, shape)
        made = not os.path.isdir(tree)
        if made:
            subprocess.run([sys.executable, os.path.join(ROOT, "bench", "make_tree.py"), tree, "--shape", shape],
                           check=True)
        tools = {
            "ours": [os.path.join(args.build, "bench", "index_bench"), tree],
            "floor": [refwalk, tree, "8"],
            "du": ["du", "-s", "-x", tree],
            "gdu": ["gdu", "-n", "-p", "-s", "-x", tree],
        }
        print(f"== {shape}: " + subprocess.run(tools["ours"], capture_output=True, text=True, check=True).stdout.strip())
        summary.append((shape, bench_tree(tree, tools, args.rounds)))
        if made and not args.keep:
            shutil.rmtree(tree)

    print("shape  ours/floor  ours/gdu  ours/du")
    for shape, r in summary:
        print(f"{shape:6} {r['floor']:10.2f} {r['gdu']:9.2f} {r['du']:8.2f}")


if __name__ == "__main__":
    main()
