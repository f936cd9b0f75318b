#!/usr/bin/env python3
"""Times our duplicate search against jdupes and rmlint on the same generated tree, in one run.

usage: run_duplicates_bench.py TREE [--shape standard|copies] [--rounds N] [--build DIR] [--keep]
                                [--baseline BINARY]

Generates TREE (a fresh folder; it must not exist) with planted duplicate groups, builds
bench/duplicates_bench (CMake option ORBELLE_BENCH) into DIR (default build-bench), installs
jdupes and rmlint with apt-get when they are missing, runs every tool once to warm the page
cache, then runs the three in turn for N rounds (default 5). Prints per-tool median wall
times, the ratios jdupes/ours and rmlint/ours (above 1: ours is faster), and the groups each
tool found checked against the planted ones. TREE is removed at the end unless --keep.
--baseline times another duplicates_bench binary (an earlier commit's, built elsewhere) as a
fourth tool "before" in the same rounds, and prints before/ours.

The standard tree (about 5 GB, deterministic):
  noise/    80 files of 5-40 MB, all of different sizes (no tool needs to read them)
  small/    2000 files of a few KB, all of different sizes
  collide/  30 files of one size with different content (told apart by the first MiB)
  groups/   15 planted groups of 2-4 identical files of 6-30 MB, at varied depths
  big/      one planted group of 3 identical files of 280 MB (above 256 MiB: sampled hash,
            then a whole byte comparison)
  near/     pairs of equal size that differ in one byte only: the first, the middle or the
            last, for 20 MB files and for 280 MB files (the 280 MB middle byte lies between
            the hash samples); none of them is a duplicate

The copies tree (--shape copies, about 3.5 GB, deterministic): many groups of one size, as a
folder of exported media or backups holds them. Every tool is given the 5 MB floor of the
home index (jdupes -X size+=:5000000, rmlint --size 5000000):
  copies/   91 planted groups of 2-4 identical files of exactly 8 000 000 bytes, each group
            of its own content, at varied depths: one size group of about 270 files
  near/     30 pairs of 8 000 000 bytes differing in one byte (the first, the middle or the
            last): in the same size group, none of them a duplicate
  lone/     20 files of 8 000 000 bytes of their own content
  unique/   120 files of 5-10 MB, all of different sizes
  small/    300 files of 0.5-4.5 MB (below the floor)
"""
import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MB = 1_000_000
POOL = random.Random(7).randbytes(64 * 1024 * 1024)


def write(path, size, seed, patch=None):
    """A file of `size` bytes cut from the random pool at a place chosen by `seed`, with the
    bytes of `patch` (offset -> byte) written over it."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    start = random.Random(seed).randrange(len(POOL))
    with open(path, "wb") as f:
        left, pos = size, start
        while left > 0:
            chunk = POOL[pos:pos + min(left, len(POOL) - pos)]
            f.write(chunk)
            left -= len(chunk)
            pos = 0
        for offset, byte in (patch or {}).items():
            f.seek(offset)
            f.write(bytes([byte]))


def make_tree(tree):
    """Writes the tree and returns the planted groups as sets of paths."""
    rnd = random.Random(42)
    sizes = rnd.sample(range(5 * MB, 40 * MB), 80)
    for i, size in enumerate(sizes):
        write(f"{tree}/noise/d{i % 8}/file{i:03}.bin", size, seed=1000 + i)
    for i in range(2000):
        write(f"{tree}/small/s{i % 20}/f{i:04}.dat", 4096 + i, seed=5000 + i)
    for i in range(30):
        write(f"{tree}/collide/c{i:02}.bin", 12_345_678, seed=9000 + i)

    planted = []
    used = set(sizes) | {12_345_678}
    for g in range(15):
        size = rnd.randrange(6 * MB, 30 * MB)
        while size in used:
            size += 1
        used.add(size)
        paths = [os.path.join(tree, "groups", f"g{g:02}", *(["sub"] * c), f"copy{c}.bin") for c in range(2 + g % 3)]
        for p in paths:
            write(p, size, seed=20000 + g)
        planted.append(set(paths))
    big = [f"{tree}/big/disk.img", f"{tree}/big/old/disk.img", f"{tree}/big/older/disk.img"]
    for p in big:
        write(p, 280 * MB, seed=30000)
    planted.append(set(big))

    for name, size in (("small", 20 * MB + 1), ("large", 280 * MB + 1)):
        for where, offset in (("first", 0), ("middle", size // 2), ("last", size - 1)):
            seed = 40000 + size + offset
            write(f"{tree}/near/{name}-{where}/a.bin", size, seed, {offset: 1})
            write(f"{tree}/near/{name}-{where}/b.bin", size, seed, {offset: 2})
    return planted


def make_copies_tree(tree):
    """Writes the copies tree and returns the planted groups as sets of paths."""
    rnd = random.Random(91)
    size = 8 * MB
    planted = []
    for g in range(91):
        paths = [os.path.join(tree, "copies", f"g{g:02}", *(["sub"] * c), f"copy{c}.bin") for c in range(2 + g % 3)]
        for p in paths:
            write(p, size, seed=60000 + g)
        planted.append(set(paths))
    for i in range(30):
        offset = (0, size // 2, size - 1)[i % 3]
        write(f"{tree}/near/n{i:02}/a.bin", size, seed=70000 + i, patch={offset: 1})
        write(f"{tree}/near/n{i:02}/b.bin", size, seed=70000 + i, patch={offset: 2})
    for i in range(20):
        write(f"{tree}/lone/l{i:02}.bin", size, seed=75000 + i)
    for i, unique in enumerate(rnd.sample(range(5 * MB, 10 * MB), 120)):
        write(f"{tree}/unique/d{i % 6}/u{i:03}.bin", unique, seed=80000 + i)
    for i, small in enumerate(rnd.sample(range(MB // 2, 9 * MB // 2), 300)):
        write(f"{tree}/small/s{i % 10}/f{i:03}.dat", small, seed=90000 + i)
    return planted


def timed(cmd, out=None):
    start = time.perf_counter()
    proc = subprocess.run(cmd, stdout=subprocess.PIPE if out is None else out, stderr=subprocess.DEVNULL, text=True)
    took = time.perf_counter() - start
    if proc.returncode not in (0, 1):  # jdupes exits 1 when nothing was found
        sys.exit(f"{cmd[0]} failed with status {proc.returncode}")
    return took, proc.stdout


def ours_groups(text):
    """Our output lists the kept file's name, the group's size and the copies; the kept path is
    completed from the planted groups when the check runs."""
    groups = []
    for line in text.splitlines():
        if line.startswith("group\t"):
            _, title, count, *copies = line.split("\t")
            groups.append((title, int(count), set(copies)))
    return groups


def jdupes_groups(text):
    return [set(block.splitlines()) for block in text.strip().split("\n\n") if block.strip()]


def rmlint_groups(path):
    with open(path) as f:
        entries = json.load(f)
    by_digest = {}
    for e in entries:
        if e.get("type") == "duplicate_file":
            by_digest.setdefault(e["checksum"], set()).add(e["path"])
    return list(by_digest.values())


def same_groups(found, planted):
    return sorted(map(sorted, found)) == sorted(map(sorted, planted))


def ours_match(found, planted):
    """Each of our groups must be a planted group: its copies all in it, one more file (the
    kept one, carrying the title's name) and nothing else."""
    if len(found) != len(planted):
        return False
    for title, count, copies in found:
        group = next((g for g in planted if copies <= g), None)
        if group is None or len(group) != count or len(group - copies) != 1:
            return False
        if os.path.basename(next(iter(group - copies))) != title:
            return False
    return True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tree")
    ap.add_argument("--shape", choices=("standard", "copies"), default="standard")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--build", default=os.path.join(ROOT, "build-bench"))
    ap.add_argument("--keep", action="store_true")
    ap.add_argument("--baseline", help="an earlier duplicates_bench binary, timed in the same rounds")
    args = ap.parse_args()
    tree = os.path.abspath(args.tree)
    if os.path.exists(tree):
        sys.exit(f"{tree} exists; give a path for a new folder")

    subprocess.run(["cmake", "-S", ROOT, "-B", args.build, "-G", "Ninja", "-DORBELLE_BENCH=ON",
                    "-DORBELLE_BUILD_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", args.build, "--target", "duplicates_bench",
                    "-j", os.environ.get("ORBELLE_JOBS", "3")], check=True, stdout=subprocess.DEVNULL)
    missing = [t for t in ("jdupes", "rmlint") if shutil.which(t) is None]
    if missing:
        subprocess.run(["apt-get", "install", "-y"] + missing, check=True, stdout=subprocess.DEVNULL)

    try:
        started = time.perf_counter()
        planted = (make_copies_tree if args.shape == "copies" else make_tree)(tree)
        print(f"tree written in {time.perf_counter() - started:.1f} s: {len(planted)} planted groups")
        rm_json = os.path.join(os.path.dirname(tree), "rmlint-bench.json")
        floor = args.shape == "copies"
        tools = {
            "ours": [os.path.join(args.build, "bench", "duplicates_bench"), tree],
            "jdupes": ["jdupes", "-r", "-q"] + (["-X", "size+=:5000000"] if floor else []) + [tree],
            "rmlint": ["rmlint", "-T", "df"] + (["--size", "5000000"] if floor else []) +
                      ["-o", f"json:{rm_json}", tree],
        }
        if args.baseline:
            tools["before"] = [os.path.abspath(args.baseline), tree]
        outputs = {name: timed(cmd)[1] for name, cmd in tools.items()}  # warm-up
        times = {name: [] for name in tools}
        for _ in range(args.rounds):
            for name, cmd in tools.items():
                times[name].append(timed(cmd)[0])

        found = {
            "ours": ours_groups(outputs["ours"]),
            "jdupes": jdupes_groups(outputs["jdupes"]),
            "rmlint": rmlint_groups(rm_json),
        }
        if args.baseline:
            found["before"] = ours_groups(outputs["before"])
        os.remove(rm_json)
        verdict = {
            "ours": ours_match(found["ours"], planted),
            "jdupes": same_groups(found["jdupes"], planted),
            "rmlint": same_groups(found["rmlint"], planted),
        }
        if args.baseline:
            verdict["before"] = ours_match(found["before"], planted)
        median = {name: statistics.median(t) for name, t in times.items()}
        print(f"{'tool':8} {'median s':>9} {'groups':>7}  planted groups exactly")
        for name in tools:
            print(f"{name:8} {median[name]:9.3f} {len(found[name]):7}  {'yes' if verdict[name] else 'NO'}")
        print(f"ratio jdupes/ours {median['jdupes'] / median['ours']:.2f}, "
              f"rmlint/ours {median['rmlint'] / median['ours']:.2f} (above 1: ours is faster)")
        if args.baseline:
            print(f"ratio before/ours {median['before'] / median['ours']:.2f}, "
                  f"jdupes/before {median['jdupes'] / median['before']:.2f}")
        return 0 if all(verdict.values()) else 1
    finally:
        if not args.keep:
            shutil.rmtree(tree, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
