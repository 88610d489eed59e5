#!/usr/bin/env python3
"""Whole runs of two builds of tilesift on the same files, taking turns.

    bench/compare_runs.py OLD_PROGRAM NEW_PROGRAM [--runs-small N] [--runs-large N]

Makes Map16 files of 2^14 and 2^23 tiles in a temporary folder, about half
of the tiles copies of random earlier tiles, types each file's name at
each program's prompt with the report of the previous run in place, and
prints the median wall time of each program and the ratio new / old. The
programs take turns, so that a change in the machine's load falls on both.
"""

import argparse
import os
import random
import statistics
import subprocess
import tempfile
import time


def make_file(path, log2_tiles, seed):
    rng = random.Random(seed)
    count = 1 << log2_tiles
    tiles = bytearray(rng.randbytes(8 * count))
    for t in range(1, count):
        if rng.random() < 0.5:
            source = rng.randrange(t)
            tiles[8 * t:8 * t + 8] = tiles[8 * source:8 * source + 8]
    with open(path, "wb") as f:
        f.write(tiles)


def run_once(program, folder):
    start = time.perf_counter()
    result = subprocess.run([program], cwd=folder, input=b"tiles.bin\n", stdout=subprocess.PIPE, check=True)
    elapsed = time.perf_counter() - start
    if b"File created." not in result.stdout:
        raise SystemExit(f"{program} wrote no report:\n{result.stdout.decode()}")
    return elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--runs-small", type=int, default=31)
    parser.add_argument("--runs-large", type=int, default=9)
    args = parser.parse_args()
    programs = {"old": os.path.abspath(args.old), "new": os.path.abspath(args.new)}
    print(f"load average before: {os.getloadavg()}")
    with tempfile.TemporaryDirectory() as root:
        for log2_tiles, runs in ((14, args.runs_small), (23, args.runs_large)):
            folder = os.path.join(root, str(log2_tiles))
            os.mkdir(folder)
            make_file(os.path.join(folder, "tiles.bin"), log2_tiles, log2_tiles)
            times = {name: [] for name in programs}
            for name, program in programs.items():
                run_once(program, folder)  # warm the caches; leaves a report in place
            for _ in range(runs):
                for name, program in programs.items():
                    times[name].append(run_once(program, folder))
            medians = {name: statistics.median(values) for name, values in times.items()}
            print(f"2^{log2_tiles} tiles, median of {runs} runs each: old {medians['old'] * 1000:.2f} ms, "
                  f"new {medians['new'] * 1000:.2f} ms, new / old {medians['new'] / medians['old']:.3f}")
    print(f"load average after: {os.getloadavg()}")


if __name__ == "__main__":
    main()
