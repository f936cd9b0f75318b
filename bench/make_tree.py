#!/usr/bin/env python3
"""Builds a reproducible fake home folder for the home-index benchmark.

The same seed gives the same tree: folder shapes like a developer's home (a few wide top
folders, deep project and cache trees, a ~/Library with application folders), files of mixed
sizes (mostly small, some medium, a few large ones stored sparse so the tree stays small on
disk), some hard links and some symbolic links (to files, to folders, and loops).

usage: make_tree.py TARGET [--files N] [--folders N] [--seed S]

TARGET must not exist yet or be empty; it is never the real home folder.
"""
import argparse
import os
import random
import sys


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("target")
    ap.add_argument("--files", type=int, default=300_000)
    ap.add_argument("--folders", type=int, default=30_000)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()

    target = os.path.abspath(args.target)
    home = os.path.realpath(os.path.expanduser("~"))
    if os.path.realpath(target) in (home, "/") or home.startswith(os.path.realpath(target) + "/"):
        sys.exit("refusing to generate into the home folder or one of its parents")
    if os.path.exists(target) and os.listdir(target):
        sys.exit(f"{target} is not empty")
    os.makedirs(target, exist_ok=True)

    rng = random.Random(args.seed)
    tops = ["Documents", "Downloads", "Movies", "Pictures", "Projects", ".cache", ".local", ".npm",
            ".cargo", "Library", "Desktop", "Music", "go", ".vscode", ".config"]
    library = ["Application Support", "Containers", "Group Containers", "Caches", "Developer",
               "Mobile Documents", "Preferences", "Logs"]

    folders = []  # (relative path, depth)
    for t in tops:
        folders.append((t, 1))
    for l in library:
        folders.append(("Library/" + l, 2))
    for i in range(40):
        for l in ("Application Support", "Caches", "Containers"):
            folders.append((f"Library/{l}/com.example.app{i}", 3))
    # Grow the rest by attaching each new folder to an existing one; deeper parents are picked
    # more often, which gives long chains (node_modules, caches) next to wide shallow folders.
    while len(folders) < args.folders:
        parent, depth = folders[rng.randrange(len(folders))] if rng.random() < 0.5 else folders[-1 - rng.randrange(min(len(folders), 200))]
        if depth >= 14:
            continue
        folders.append((f"{parent}/d{len(folders)}", depth + 1))
    for rel, _ in folders:
        os.makedirs(os.path.join(target, rel), exist_ok=True)

    chunk = b"x" * 65536
    made = []
    for i in range(args.files):
        rel, _ = folders[rng.randrange(len(folders))]
        path = os.path.join(target, rel, f"f{i}")
        r = rng.random()
        if r < 0.01 and made:  # hard link to an earlier file
            os.link(made[rng.randrange(len(made))], path)
            continue
        if r < 0.02:  # symbolic link: to a file, to a folder, or to an ancestor (a loop)
            kind = rng.random()
            dest = made[rng.randrange(len(made))] if kind < 0.4 and made else \
                os.path.join(target, folders[rng.randrange(len(folders))][0]) if kind < 0.8 else \
                os.path.join(target, rel.split("/")[0])
            os.symlink(dest, path)
            continue
        if r < 0.995:
            size = min(int(rng.lognormvariate(7.5, 1.6)), 4 << 20)
        else:
            size = rng.randrange(5_000_000, 2_000_000_000)
        with open(path, "wb") as f:
            if size <= 256 * 1024:
                left = size
                while left > 0:
                    n = min(left, len(chunk))
                    f.write(chunk[:n])
                    left -= n
            else:  # large: a few written blocks, the rest a hole
                f.write(chunk)
                f.truncate(size)
        made.append(path)
    print(f"{target}: {len(folders)} folders, {args.files} entries")


if __name__ == "__main__":
    main()
