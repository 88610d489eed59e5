#!/usr/bin/env python3
"""Whole runs of tilesift beside many names planted in the report's folder.

    bench/planted_names.py TOOL [--names 100000] [--runs 21] [--before OLD]

Another user of a shared folder (/tmp, say) can plant there as many files
as they like named as drafts of a report would be
(".tiles.txt.<12 hex digits>.tilesift-tmp"). A run looks for leftover
drafts of its report among the folder's names before it writes it. This
times TOOL writing a report in a folder of N such names, against one of N
names of no draft's form, taking turns (the median of --runs whole runs of
each), and prints both and their difference: the difference is what the
planted names cost a run. With --before, the same for another build.

The planted names are files of another user's where the bench runs as
root, and else files whose last change lies in the future: either way no
run takes one for a leftover of its own and removes it, so that every run
meets the same folder.
"""

import argparse
import os
import statistics
import subprocess
import tempfile
import time

NOBODY = 65534
TWO_EQUAL_TILES = bytes([7, 0] * 4) * 2


def plant(folder, count, draft_shaped):
    """`count` empty files in `folder`, of a draft's form or not."""
    future = time.time() + 10 * 365 * 24 * 3600
    for n in range(count):
        name = f".tiles.txt.{n:012x}.tilesift-tmp" if draft_shaped else f"other-{n:012x}.txt"
        path = os.path.join(folder, name)
        with open(path, "wb"):
            pass
        if os.geteuid() == 0:
            os.chown(path, NOBODY, NOBODY)
        else:
            os.utime(path, (future, future))


def one_run(tool, folder):
    """Seconds for one whole run, the Map16 file's name typed at its prompt."""
    start = time.perf_counter()
    subprocess.run([tool, "--no-pause", "tiles.bin"], cwd=folder, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def measure(tool, folders, runs):
    """The median seconds of `runs` runs in each folder, the folders taking turns."""
    times = {name: [] for name in folders}
    for _ in range(runs):
        for name, folder in folders.items():
            times[name].append(one_run(tool, folder))
    return {name: statistics.median(values) for name, values in times.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("tool")
    parser.add_argument("--names", type=int, default=100000)
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--before", help="another build, measured the same way")
    arguments = parser.parse_args()
    arguments.tool = os.path.abspath(arguments.tool)
    if arguments.before:
        arguments.before = os.path.abspath(arguments.before)

    with tempfile.TemporaryDirectory() as top:
        folders = {}
        for name, draft_shaped in (("planted draft names", True), ("other names", False)):
            folder = os.path.join(top, name.replace(" ", "-"))
            os.mkdir(folder)
            os.chmod(folder, 0o1777)
            with open(os.path.join(folder, "tiles.bin"), "wb") as tiles:
                tiles.write(TWO_EQUAL_TILES)
            plant(folder, arguments.names, draft_shaped)
            folders[name] = folder
        builds = [("tool", arguments.tool)] + ([("before", arguments.before)] if arguments.before else [])
        print(f"{arguments.names} names, median of {arguments.runs} runs each")
        for label, tool in builds:
            medians = measure(tool, folders, arguments.runs)
            planted = medians["planted draft names"]
            other = medians["other names"]
            print(
                f"{label:6} {tool}: planted draft names {planted * 1000:.1f} ms, other names {other * 1000:.1f} ms, "
                f"difference {(planted - other) * 1000:+.1f} ms"
            )


if __name__ == "__main__":
    main()
