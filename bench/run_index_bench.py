#!/usr/bin/env python3
"""Times the home index against du and gdu on the same generated tree, in the same run.

usage: run_index_bench.py TREE [--rounds N] [--build DIR]

Builds bench/index_bench (CMake option ORBELLE_BENCH) into DIR (default build-bench),
installs gdu with apt-get when it is missing, walks TREE once with every tool to warm the
cache, then runs the three tools in turn for N rounds (default 7). Prints per-tool medians of
wall time, CPU time and peak resident memory, and the wall-time ratios ours/du and ours/gdu
(below 1: ours is faster). TREE is usually made by make_tree.py.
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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tree")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--build", default=os.path.join(ROOT, "build-bench"))
    args = ap.parse_args()
    tree = os.path.abspath(args.tree)
    if not os.path.isdir(tree):
        sys.exit(f"{tree} is not a folder (make one with bench/make_tree.py)")

    subprocess.run(["cmake", "-S", ROOT, "-B", args.build, "-G", "Ninja", "-DORBELLE_BENCH=ON",
                    "-DORBELLE_BUILD_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", args.build, "--target", "index_bench",
                    "-j", os.environ.get("ORBELLE_JOBS", "3")], check=True, stdout=subprocess.DEVNULL)
    if shutil.which("gdu") is None:
        subprocess.run(["apt-get", "install", "-y", "gdu"], check=True, stdout=subprocess.DEVNULL)

    tools = {
        "ours": [os.path.join(args.build, "bench", "index_bench"), tree],
        "du": ["du", "-s", "-x", tree],
        "gdu": ["gdu", "-n", "-p", "-s", "-x", tree],
    }
    print(subprocess.run(tools["ours"], capture_output=True, text=True, check=True).stdout.strip())
    for cmd in tools.values():  # warm the cache
        run(cmd)
    load_before = os.getloadavg()[0]
    times = {name: [] for name in tools}
    rss = {name: [] for name in tools}
    cpu = {name: [] for name in tools}
    for _ in range(args.rounds):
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
    print(f"ratio ours/du  {ours / statistics.median(times['du']):.2f}")
    print(f"ratio ours/gdu {ours / statistics.median(times['gdu']):.2f}")


if __name__ == "__main__":
    main()
