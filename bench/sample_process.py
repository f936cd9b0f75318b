#!/usr/bin/env python3
"""Samples one running process's CPU time and memory from /proc and sums them up.

    sample_process.py PID [--minutes 10] [--interval 10] [--warmup 30]

Every interval it reads utime + stime from /proc/PID/stat and VmRSS, VmHWM and Threads from
/proc/PID/status, and prints one line. The summary covers the time after the warm-up: the
average CPU use in percent of one core, the busiest interval, the resident memory at the
start and the end of that window, its peak, and the slope of a least-squares line through
the RSS samples (MB per hour), which tells a flat process from a leaking one. It stops early
when the process ends (exit status 1). Reads only /proc; needs no privileges beyond reading
the process's own entries.
"""

import argparse
import os
import sys
import time

TICKS = os.sysconf("SC_CLK_TCK")


def read_sample(pid):
    with open(f"/proc/{pid}/stat", "rb") as f:
        stat = f.read().decode()
    # The command name may hold blanks and parentheses: split after the last ")".
    fields = stat[stat.rindex(")") + 2:].split()
    cpu_ticks = int(fields[11]) + int(fields[12])  # utime, stime
    status = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            status[key] = value.split()
    return {
        "time": time.monotonic(),
        "cpu": cpu_ticks / TICKS,
        "rss_kb": int(status["VmRSS"][0]),
        "hwm_kb": int(status["VmHWM"][0]),
        "threads": int(status["Threads"][0]),
    }


def slope_per_hour(samples):
    n = len(samples)
    if n < 2:
        return 0.0
    xs = [s["time"] for s in samples]
    ys = [s["rss_kb"] / 1024 for s in samples]
    mx, my = sum(xs) / n, sum(ys) / n
    var = sum((x - mx) ** 2 for x in xs)
    if var == 0:
        return 0.0
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / var * 3600


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("pid", type=int)
    parser.add_argument("--minutes", type=float, default=10)
    parser.add_argument("--interval", type=float, default=10)
    parser.add_argument("--warmup", type=float, default=30, help="seconds left out of the summary")
    args = parser.parse_args()

    start = time.monotonic()
    samples = []
    ended = False
    print(f"{'t (s)':>7} {'CPU (s)':>9} {'CPU % int.':>10} {'RSS (MB)':>9} {'threads':>7}")
    while True:
        try:
            sample = read_sample(args.pid)
        except (FileNotFoundError, ProcessLookupError):
            ended = True
            break
        previous = samples[-1] if samples else None
        samples.append(sample)
        share = ""
        if previous:
            share = f"{100 * (sample['cpu'] - previous['cpu']) / (sample['time'] - previous['time']):.2f}"
        print(f"{sample['time'] - start:7.0f} {sample['cpu']:9.2f} {share:>10} {sample['rss_kb'] / 1024:9.1f} "
              f"{sample['threads']:7d}", flush=True)
        if sample["time"] - start >= args.minutes * 60 + args.warmup:
            break
        time.sleep(args.interval)

    window = [s for s in samples if s["time"] - start >= args.warmup]
    if len(window) < 2:
        print("too few samples after the warm-up", file=sys.stderr)
        return 1
    first, last = window[0], window[-1]
    elapsed = last["time"] - first["time"]
    average = 100 * (last["cpu"] - first["cpu"]) / elapsed
    busiest = max(100 * (b["cpu"] - a["cpu"]) / (b["time"] - a["time"]) for a, b in zip(window, window[1:]))
    print()
    print(f"window: {elapsed / 60:.1f} min after a {args.warmup:.0f} s warm-up, {len(window)} samples")
    print(f"CPU: {average:.3f} % of one core on average, busiest interval {busiest:.2f} %")
    print(f"RSS: {first['rss_kb'] / 1024:.1f} MB at the start, {last['rss_kb'] / 1024:.1f} MB at the end, "
          f"peak {max(s['rss_kb'] for s in window) / 1024:.1f} MB (high-water mark {last['hwm_kb'] / 1024:.1f} MB), "
          f"slope {slope_per_hour(window):+.2f} MB/h")
    print(f"threads: {first['threads']} -> {last['threads']}")
    return 1 if ended else 0


if __name__ == "__main__":
    sys.exit(main())
