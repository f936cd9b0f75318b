#!/usr/bin/env python3
"""Times a full scan (`orbelle --rapor --hiz`) against the home index alone, on the same tree.

usage: run_scan_bench.py WORK [--shape wide] [--temp old|fresh] [--rounds N] [--build DIR] [--keep]

Makes WORK/<shape> with make_tree.py and WORK/scan-tmp (the temporary folder the scan sees:
200 000 small files in 2 000 build folders of ours plus three idle 25 MB render folders, as a
shared /tmp on a developer's machine holds) when they do not exist yet. With --temp old (the
default) every build folder has been idle for a day, so the scan measures each of them down
to its last file to rule it out as a forgotten render; with --temp fresh each build folder was
just written to, as by a running build, and is passed over at once. Builds `orbelle` and
`index_bench` (CMake option ORBELLE_BENCH) into DIR (default build-bench). Each run gets
HOME set to the tree, TMPDIR to scan-tmp, and fresh XDG_* folders and ORBELLE_DEFAULTS, so
nothing of the real home is read or written. After one warm-up run of each, runs the scan
(with ORBELLE_TIMING=1, which prints every job's time) and `index_bench` in turn for N rounds
(default 7) and prints the median process wall time of each, their ratio per round and its
median, and the median time of every job. Folders made by the script are removed afterwards
unless --keep.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
JOB_LINE = re.compile(r"^\s*⏱ (.+): ([0-9.]+) sn$")


def make_temp_folder(folder):
    old = time.time() - 86_400
    for d in range(2000):
        obj = os.path.join(folder, f"build{d}", "obj")
        os.makedirs(obj)
        for f in range(100):
            name = os.path.join(obj, f"f{f}.o")
            with open(name, "wb") as out:
                out.write(b"x" * 100)
            os.utime(name, (old, old))
        os.utime(obj, (old, old))
    for r in range(3):
        render = os.path.join(folder, f"render{r}")
        os.makedirs(render)
        frame = os.path.join(render, "frame.bin")
        with open(frame, "wb") as out:
            out.write(os.urandom(25 * 1024 * 1024))
        os.utime(frame, (old, old))
        os.utime(render, (old, old))


def age_build_folders(folder, fresh):
    """Dates the build folders themselves: now (a build writes there) or a day ago."""
    when = time.time() if fresh else time.time() - 86_400
    for d in range(2000):
        os.utime(os.path.join(folder, f"build{d}"), (when, when))


def run(cmd, env):
    """Wall seconds and standard output of one child process."""
    start = time.perf_counter()
    proc = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    took = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit(f"{cmd[0]} failed with status {proc.returncode}")
    return took, proc.stdout


def fresh_env(work, tree, temp):
    """The environment of one run: its own settings and data folders, removed by the caller."""
    own = tempfile.mkdtemp(prefix="scan-env-", dir=work)
    env = dict(os.environ)
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
        env[name] = os.path.join(own, name.lower())
        os.makedirs(env[name])
    env.update(HOME=tree, TMPDIR=temp, ORBELLE_DEFAULTS=os.path.join(own, "defaults"), ORBELLE_TIMING="1")
    return own, env


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("work")
    ap.add_argument("--shape", default="wide")
    ap.add_argument("--temp", choices=("old", "fresh"), default="old")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--build", default=os.path.join(ROOT, "build-bench"))
    ap.add_argument("--keep", action="store_true")
    args = ap.parse_args()
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)

    subprocess.run(["cmake", "-S", ROOT, "-B", args.build, "-G", "Ninja", "-DORBELLE_BENCH=ON",
                    "-DORBELLE_BUILD_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", args.build, "--target", "index_bench", "orbelle",
                    "-j", os.environ.get("ORBELLE_JOBS", "3")], check=True, stdout=subprocess.DEVNULL)
    orbelle = os.path.join(args.build, "src", "cli", "orbelle")
    index_bench = os.path.join(args.build, "bench", "index_bench")

    made = []
    tree = os.path.join(work, args.shape)
    if not os.path.isdir(tree):
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "make_tree.py"), tree, "--shape", args.shape],
                       check=True)
        made.append(tree)
    temp = os.path.join(work, "scan-tmp")
    if not os.path.isdir(temp):
        make_temp_folder(temp)
        made.append(temp)
    age_build_folders(temp, args.temp == "fresh")

    def one(cmd):
        own, env = fresh_env(work, tree, temp)
        try:
            return run(cmd, env)
        finally:
            shutil.rmtree(own)

    one([orbelle, "--rapor", "--hiz"])  # warm the cache
    one([index_bench, tree])
    load_before = os.getloadavg()[0]
    scans, indexes, jobs = [], [], {}
    for _ in range(args.rounds):
        took, out = one([orbelle, "--rapor", "--hiz"])
        scans.append(took)
        for line in out.splitlines():
            m = JOB_LINE.match(line)
            if m:
                jobs.setdefault(m.group(1), []).append(float(m.group(2)))
        indexes.append(one([index_bench, tree])[0])
    print(f"load average before/after: {load_before:.1f} / {os.getloadavg()[0]:.1f}")
    print(f"scan  median {statistics.median(scans):.3f} s  (min {min(scans):.3f})")
    print(f"index median {statistics.median(indexes):.3f} s  (min {min(indexes):.3f})")
    ratios = [s / i for s, i in zip(scans, indexes)]
    print("scan/index per round: " + " ".join(f"{r:.2f}" for r in ratios))
    print(f"scan/index median {statistics.median(ratios):.2f}")
    print("jobs (median s): " + ", ".join(f"{name} {statistics.median(t):.1f}"
                                          for name, t in sorted(jobs.items(), key=lambda kv: -statistics.median(kv[1]))))
    if not args.keep:
        for folder in made:
            shutil.rmtree(folder)


if __name__ == "__main__":
    main()
