#!/usr/bin/env python3
"""Builds a reproducible fake home folder for the home-index benchmark.

Each shape has its own fixed seed, so the same shape always gives the same tree:
- home (default): folder shapes like a developer's home (a few wide top folders, deep project
  and cache trees, a ~/Library with application folders), 300 000 entries in 30 000 folders;
- wide: thousands of top folders (3 200 directly in the home), 200 000 files in 20 000
  folders, most of them within three levels, none deeper than six;
- deep: 90 % of 200 000 files in one chain 40 levels deep below a work unit
  (Projects/app/node_modules/...), the rest in a few shallow folders;
- flat: 100 000 files in one folder.
Files have mixed sizes (mostly small, some medium, a few large ones stored sparse so the tree
stays small on disk); the home shape adds some hard links and symbolic links (to files, to
folders, and loops).

usage: make_tree.py TARGET [--shape home|wide|deep|flat] [--files N] [--folders N] [--seed S]

TARGET must not exist yet or be empty; it is never the real home folder.
"""
import argparse
import os
import random
import sys


SHAPES = {  # shape: (files, folders, seed)
    "home": (300_000, 30_000, 1),
    "wide": (200_000, 20_000, 2),
    "deep": (200_000, 40, 3),
    "flat": (100_000, 1, 4),
}


def home_folders(rng, count):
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
    while len(folders) < count:
        parent, depth = folders[rng.randrange(len(folders))] if rng.random() < 0.5 else folders[-1 - rng.randrange(min(len(folders), 200))]
        if depth >= 14:
            continue
        folders.append((f"{parent}/d{len(folders)}", depth + 1))
    return folders


def wide_folders(rng, count):
    # 3 200 top folders; the rest attached to a random folder of depth at most 2 (so most files
    # lie within three levels), a few going down to six.
    folders = [(f"top{i}", 1) for i in range(3200)]
    while len(folders) < count:
        parent, depth = folders[rng.randrange(len(folders))]
        if depth >= (5 if rng.random() < 0.05 else 2):
            continue
        folders.append((f"{parent}/d{len(folders)}", depth + 1))
    return folders


def pick_folder(shape, rng, folders):
    if shape == "deep" and rng.random() < 0.9:
        return folders[rng.randrange(4, len(folders))][0]  # somewhere in the chain
    if shape == "deep":
        return folders[rng.randrange(4)][0]
    return folders[rng.randrange(len(folders))][0]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("target")
    ap.add_argument("--shape", choices=sorted(SHAPES), default="home")
    ap.add_argument("--files", type=int)
    ap.add_argument("--folders", type=int)
    ap.add_argument("--seed", type=int)
    args = ap.parse_args()
    files, folder_count, seed = SHAPES[args.shape]
    files = args.files if args.files is not None else files
    folder_count = args.folders if args.folders is not None else folder_count
    seed = args.seed if args.seed is not None else seed

    target = os.path.abspath(args.target)
    home = os.path.realpath(os.path.expanduser("~"))
    if os.path.realpath(target) in (home, "/") or home.startswith(os.path.realpath(target) + "/"):
        sys.exit("refusing to generate into the home folder or one of its parents")
    if os.path.exists(target) and os.listdir(target):
        sys.exit(f"{target} is not empty")
    os.makedirs(target, exist_ok=True)

    rng = random.Random(seed)
    if args.shape == "home":
        folders = home_folders(rng, folder_count)
    elif args.shape == "wide":
        folders = wide_folders(rng, folder_count)
    elif args.shape == "deep":
        folders = [("Documents", 1), ("Downloads", 1), ("Projects/app/src", 3), ("Projects/app/node_modules", 3)]
        chain = "Projects/app/node_modules"
        for level in range(1, 41):
            chain += f"/c{level}"
            folders.append((chain, 3 + level))
    else:
        folders = [("flat", 1)]
    for rel, _ in folders:
        os.makedirs(os.path.join(target, rel), exist_ok=True)
    links = args.shape == "home"

    chunk = b"x" * 65536
    made = []
    for i in range(files):
        rel = pick_folder(args.shape, rng, folders)
        path = os.path.join(target, rel, f"f{i}")
        r = rng.random() if links else 1.0 - rng.random() * 0.98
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
    print(f"{target}: shape {args.shape}, {len(folders)} folders, {files} entries")


if __name__ == "__main__":
    main()
