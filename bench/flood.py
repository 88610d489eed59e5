#!/usr/bin/env python3
"""Whole runs of tilesift on files made to flood a hash table, against random files.

    bench/flood.py TOOL [--sizes 16,17,18,19,20,23] [--runs 5] [--before OLD] [--before-sizes 16,17]

A file made by someone who knows a search's hash can put every tile into
one place of its table, so that each tile is compared with all the tiles
before it: the search takes time that grows with the square of the tile
count. This makes such files for the hash that the search used before it
was keyed (a fixed 64-bit mix of the tile's 8 bytes, which can be run
backwards): distinct tiles whose hashes share their high 32 bits, the part
that chose a tile's place. Beside each, a file of as many random distinct
tiles. It times TOOL on both (the median of --runs whole runs, the file's
name typed at its prompt, without duplicates, so that no report is
written) and prints the ratio of the two, which should be near 1 at every
size for a tool whose hash a file cannot know. With --before, another
build on the crafted files of the --before-sizes, to show what such a file
did to it.
"""

import argparse
import os
import random
import statistics
import subprocess
import tempfile
import time

MASK = (1 << 64) - 1

# The final mix of the hash the search used before it was keyed, and the
# inverses of its two multipliers modulo 2^64.
FIRST = 0xFF51AFD7ED558CCD
SECOND = 0xC4CEB9FE1A85EC53


def undo_shift(value):
    # value ^= value >> 33 undoes itself on 64 bits.
    return value ^ (value >> 33)


def unmix(hash_value):
    value = undo_shift(hash_value)
    value = (value * pow(SECOND, -1, 1 << 64)) & MASK
    value = undo_shift(value)
    value = (value * pow(FIRST, -1, 1 << 64)) & MASK
    return undo_shift(value)


def mix(value):
    value ^= value >> 33
    value = (value * FIRST) & MASK
    value ^= value >> 33
    value = (value * SECOND) & MASK
    return value ^ (value >> 33)


def crafted_tiles(count):
    """Tiles whose old hashes all share their high half: one place in the table."""
    tiles = bytearray()
    for low in range(count):
        words = unmix(0x5EED0000 << 32 | low)
        assert mix(words) >> 32 == 0x5EED0000
        tiles += words.to_bytes(8, "little")
    return bytes(tiles)


def random_tiles(count):
    generator = random.Random(count)
    values = set()
    while len(values) < count:
        values.add(generator.getrandbits(64))
    return b"".join(value.to_bytes(8, "little") for value in values)


def median_time(tool, folder, name, runs):
    subprocess.run([tool, "--no-pause", name], cwd=folder, stdout=subprocess.DEVNULL, check=False)  # warm up
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        result = subprocess.run([tool, "--no-pause", name], cwd=folder, stdout=subprocess.PIPE, check=False)
        times.append(time.perf_counter() - start)
        if b"No duplicates were found." not in result.stdout:
            raise SystemExit(f"{tool} on {name}: {result.stdout.decode(errors='replace')}")
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("tool")
    parser.add_argument("--sizes", default="16,17,18,19,20,23")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--before")
    parser.add_argument("--before-sizes", default="16,17")
    arguments = parser.parse_args()
    tool = os.path.abspath(arguments.tool)
    print(f"load average before: {os.getloadavg()[0]:.2f}")
    print("| Tiles | random | crafted | crafted / random |" + (" before: random | crafted |" if arguments.before else ""))
    print("|---|---|---|---|" + ("---|---|" if arguments.before else ""))
    with tempfile.TemporaryDirectory() as folder:
        for log2 in [int(size) for size in arguments.sizes.split(",")]:
            count = 1 << log2
            with open(os.path.join(folder, "random.bin"), "wb") as file:
                file.write(random_tiles(count))
            with open(os.path.join(folder, "crafted.bin"), "wb") as file:
                file.write(crafted_tiles(count))
            plain = median_time(tool, folder, "random.bin", arguments.runs)
            flood = median_time(tool, folder, "crafted.bin", arguments.runs)
            row = f"| 2^{log2} | {plain * 1000:.1f} ms | {flood * 1000:.1f} ms | {flood / plain:.2f}× |"
            if arguments.before and str(log2) in arguments.before_sizes.split(","):
                old_plain = median_time(os.path.abspath(arguments.before), folder, "random.bin", 1)
                old_flood = median_time(os.path.abspath(arguments.before), folder, "crafted.bin", 1)
                row += f" {old_plain * 1000:.1f} ms | {old_flood * 1000:.0f} ms |"
            elif arguments.before:
                row += " | |"
            print(row, flush=True)
    print(f"load average after: {os.getloadavg()[0]:.2f}")


if __name__ == "__main__":
    main()
