#!/usr/bin/env python3
"""Whole runs of tilesift against the plain pairwise search and against cat.

    bench/scaling.py [--build-dir DIR] [--csv FILE] [--no-build]

Builds the tool and bench/pairwise_tilesift with the `bench` preset (unless
--no-build), makes Map16 files of 2^8, 2^14, 2^16, 2^20 and 2^23 tiles in a
temporary folder that it removes afterwards, and times on each file:

  - tilesift, typing the file's name at its prompt as a user would;
  - pairwise_tilesift FILE, the same loading and report around the
    original pairwise search; only up to 2^16 tiles, as its time grows with
    the square of the tile count;
  - cat FILE > /dev/null, the cost of reading the file at all.

Wall time is the median of several runs (fewer for the larger files), the
programs taking turns; peak memory is the maximum resident set size of one
more run, from /usr/bin/time -v (Debian package `time`). Before the timed
runs, each program runs once on the file: tilesift must report what the
file holds, and pairwise_tilesift must write a report equal to tilesift's.

Two sets of files: about half of the tiles copies of random earlier tiles,
and no duplicates at all. Prints a Markdown table for each and checks the
targets below; writes the same figures to a CSV file (default
scaling.csv in the build folder), which bench/plot_scaling.py draws.

Targets: the tool's peak memory at most 48 bytes per tile + 16 MiB at every
size; at 2^14 tiles with duplicates the tool at least 100 times as fast as
the pairwise program and at most 1.5 times as slow as cat. Exits 1 when a
target is missed, 2 when something needed is missing.

The machine should be otherwise quiet: other work skews the figures. The
load average before and after is printed with the tables.
"""

import argparse
import csv
import filecmp
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

LOG2_SIZES = [8, 14, 16, 20, 23]
PAIRWISE_MAX_LOG2 = 16
# Timed runs of the tool and cat, and of the pairwise program, per size.
RUNS = {8: 51, 14: 31, 16: 21, 20: 9, 23: 5}
PAIRWISE_RUNS = {8: 51, 14: 11, 16: 3}
SHARES = [(50, "about half of the tiles copies of random earlier tiles"), (0, "no duplicates")]

MIB = 1 << 20
MEMORY_PER_TILE_LIMIT = 48
MEMORY_BASE_LIMIT = 16 * MIB
PAIRWISE_FACTOR_TARGET = 100
CAT_FACTOR_TARGET = 1.5
TARGET_LOG2 = 14
TARGET_SHARE = 50

PROGRAMS = ["tilesift", "pairwise", "cat"]


def fail(message, status=2):
    print(f"scaling.py: {message}", file=sys.stderr)
    sys.exit(status)


def make_map16_file(path, count, duplicate_percent, seed):
    """Random 8-byte tiles; each tile after the first is, with the given
    chance, a copy of a random earlier tile."""
    rnd = random.Random(seed)
    data = bytearray(rnd.randbytes(8 * count))
    if duplicate_percent > 0:
        chance = duplicate_percent / 100
        uniform = rnd.random
        for i in range(1, count):
            if uniform() < chance:
                j = int(uniform() * i) * 8
                data[8 * i:8 * i + 8] = data[j:j + 8]
    with open(path, "wb") as out:
        out.write(data)


def spawn(argv, stdin_path):
    """Runs a program with stdin from a file and stdout to /dev/null; the
    wall time in seconds. posix_spawn costs the timer far less than
    subprocess does."""
    actions = [
        (os.POSIX_SPAWN_OPEN, 0, stdin_path, os.O_RDONLY, 0),
        (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
    ]
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        fail(f"{' '.join(argv)} ended with {os.waitstatus_to_exitcode(status)}", 1)
    return elapsed


def max_rss_bytes(argv, stdin_path, work):
    report = os.path.join(work, "time.txt")
    with open(stdin_path, "rb") as typed:
        subprocess.run(["/usr/bin/time", "-v", "-o", report] + argv, stdin=typed, stdout=subprocess.DEVNULL,
                       check=True)
    with open(report) as lines:
        for line in lines:
            if "Maximum resident set size" in line:
                return int(line.rsplit(":", 1)[1]) * 1024
    fail("/usr/bin/time -v gave no maximum resident set size", 1)


def check_outputs(commands, name, typed, duplicate_percent, log2):
    """One untimed run of each program: the tool says what the file holds,
    and the pairwise program writes the very same report."""
    expected = "  File created." if duplicate_percent > 0 else "  No duplicates were found."
    with open(typed, "rb") as stdin:
        run = subprocess.run(commands["tilesift"], stdin=stdin, capture_output=True, check=True)
    if expected not in run.stdout.decode(errors="replace").splitlines():
        fail(f"tilesift did not say {expected.strip()!r} on {name}:\n{run.stdout.decode(errors='replace')}", 1)
    subprocess.run(commands["cat"], stdout=subprocess.DEVNULL, check=True)
    if "pairwise" not in commands:
        return
    report = name[:-3] + "txt"
    if duplicate_percent > 0:
        shutil.copyfile(report, report + ".tool")
    run = subprocess.run(commands["pairwise"], capture_output=True, check=True)
    if expected not in run.stdout.decode(errors="replace").splitlines():
        fail(f"pairwise_tilesift did not say {expected.strip()!r} on {name}", 1)
    if duplicate_percent > 0 and not filecmp.cmp(report, report + ".tool", shallow=False):
        fail(f"the pairwise program's report on 2^{log2} tiles differs from the tool's", 1)


def measure_file(tool, pairwise, work, log2, duplicate_percent):
    """Times every program on one file; {program: (median seconds, runs, max RSS bytes)}."""
    count = 1 << log2
    name = f"tiles{log2}.bin"
    make_map16_file(name, count, duplicate_percent, seed=log2 * 1000 + duplicate_percent)
    typed = f"typed{log2}"
    with open(typed, "w") as out:
        out.write(name + "\n")
    commands = {"tilesift": [tool], "cat": ["/bin/cat", name]}
    if log2 <= PAIRWISE_MAX_LOG2:
        commands["pairwise"] = [pairwise, name]
    check_outputs(commands, name, typed, duplicate_percent, log2)

    times = {program: [] for program in commands}
    for run in range(RUNS[log2]):
        for program, argv in commands.items():
            if program != "pairwise" or run < PAIRWISE_RUNS[log2]:
                times[program].append(spawn(argv, typed if program == "tilesift" else os.devnull))
    results = {}
    for program, argv in commands.items():
        rss = max_rss_bytes(argv, typed if program == "tilesift" else os.devnull, work)
        results[program] = (statistics.median(times[program]), len(times[program]), rss)
    for leftover in os.listdir(work):
        os.remove(os.path.join(work, leftover))
    return results


def three_digits(value):
    """At least three significant digits, trailing zeros kept."""
    return f"{value:.0f}" if value >= 100 else f"{value:.1f}" if value >= 10 else f"{value:.2f}"


def format_time(seconds):
    return f"{seconds:.2f} s" if seconds >= 1 else f"{three_digits(seconds * 1e3)} ms"


def format_factor(factor):
    return f"{three_digits(factor)}×"


def format_memory(size):
    return f"{size / MIB:.1f} MiB"


def print_table(title, rows, pairwise_note):
    print(f"### {title}")
    print()
    print("| Tiles | File | tilesift | pairwise | cat | tilesift / cat | pairwise / tilesift "
          "| Peak memory: tilesift | pairwise | cat |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for log2, result in rows:
        count = 1 << log2
        tool_time, tool_runs, tool_rss = result["tilesift"]
        cat_time, _, cat_rss = result["cat"]
        if "pairwise" in result:
            pair_time, _, pair_rss = result["pairwise"]
            pairwise = (format_time(pair_time), format_factor(pair_time / tool_time), format_memory(pair_rss))
        else:
            pairwise = ("—", "—", "—")
        size = f"{8 * count // 1024} KiB" if 8 * count < MIB else f"{8 * count // MIB} MiB"
        print(f"| 2^{log2} = {count:,} | {size} | {format_time(tool_time)} | {pairwise[0]} | {format_time(cat_time)} "
              f"| {format_factor(tool_time / cat_time)} | {pairwise[1]} | {format_memory(tool_rss)} | {pairwise[2]} "
              f"| {format_memory(cat_rss)} |")
    print()
    print(pairwise_note)
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default=os.path.join(REPO, "build", "bench"),
                        help="the bench preset's build folder (default: build/bench)")
    parser.add_argument("--csv", help="where to write the figures (default: scaling.csv in the build folder)")
    parser.add_argument("--no-build", action="store_true", help="use the programs as they are built")
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)
    csv_path = os.path.abspath(args.csv or os.path.join(build_dir, "scaling.csv"))

    if not os.access("/usr/bin/time", os.X_OK):
        fail("/usr/bin/time is needed (apt-get install time)")
    if not args.no_build:
        for step in (["cmake", "--preset", "bench"],
                     ["cmake", "--build", "--preset", "bench", "--target", "tilesift", "pairwise_tilesift"]):
            if subprocess.run(step, cwd=REPO, stdout=sys.stderr).returncode != 0:
                fail(f"{' '.join(step)} failed")
    tool = os.path.join(build_dir, "tilesift")
    pairwise = os.path.join(build_dir, "bench", "pairwise_tilesift")
    for program in (tool, pairwise):
        if not os.access(program, os.X_OK):
            fail(f"no built program at {program} (cmake --preset bench && cmake --build --preset bench)")

    load_before = os.getloadavg()[0]
    started = time.monotonic()
    work = tempfile.mkdtemp(prefix="tilesift-scaling-")
    here = os.getcwd()
    tables = []
    try:
        os.chdir(work)
        for duplicate_percent, description in SHARES:
            rows = []
            for log2 in LOG2_SIZES:
                print(f"2^{log2} tiles, {duplicate_percent} % duplicates...", file=sys.stderr)
                rows.append((log2, measure_file(tool, pairwise, work, log2, duplicate_percent)))
            tables.append((duplicate_percent, description, rows))
    finally:
        os.chdir(here)
        shutil.rmtree(work, ignore_errors=True)
    load_after = os.getloadavg()[0]

    print(f"Whole runs, median wall time and peak memory (max RSS); {os.cpu_count()} cores, "
          f"load average {load_before:.2f} before and {load_after:.2f} after, "
          f"{time.monotonic() - started:.0f} s in all.")
    print()
    missed = []
    with open(csv_path, "w", newline="") as out:
        writer = csv.writer(out)
        writer.writerow(["duplicate_percent", "tiles", "program", "runs", "median_ms", "ns_per_tile", "max_rss_kib"])
        for duplicate_percent, description, rows in tables:
            for log2, result in rows:
                for program in PROGRAMS:
                    if program in result:
                        seconds, runs, rss = result[program]
                        writer.writerow([duplicate_percent, 1 << log2, program, runs, f"{seconds * 1e3:.4f}",
                                         f"{seconds * 1e9 / (1 << log2):.2f}", rss // 1024])
            largest = max(log2 for log2, result in rows if "pairwise" in result)
            pairwise_time = dict(rows)[largest]["pairwise"][0]
            note = (f"Pairwise runs of 2^{largest} tiles take {format_time(pairwise_time)}; at 2^20 they would take "
                    f"about {pairwise_time * 256 / 60:.0f} minutes (256 times as long), so larger files are "
                    "left out (—).")
            print_table(f"Files with {description}", rows, note)

    print("### Targets")
    print()
    for duplicate_percent, _, rows in tables:
        for log2, result in rows:
            rss = result["tilesift"][2]
            limit = MEMORY_PER_TILE_LIMIT * (1 << log2) + MEMORY_BASE_LIMIT
            if rss > limit:
                missed.append(f"tilesift peak memory at 2^{log2} tiles, {duplicate_percent} % duplicates: "
                              f"{format_memory(rss)} > {format_memory(limit)}")
    worst = max(((result["tilesift"][2] - MEMORY_BASE_LIMIT) / (1 << log2), log2, percent)
                for percent, _, rows in tables for log2, result in rows)
    memory_met = not missed
    print(f"- tilesift peak memory at most {MEMORY_PER_TILE_LIMIT} bytes per tile + 16 MiB at every size: "
          f"{'met' if memory_met else 'MISSED'} (most: {worst[0]:.1f} bytes per tile beyond 16 MiB, "
          f"at 2^{worst[1]} tiles, {worst[2]} % duplicates)")
    for duplicate_percent, _, rows in tables:
        result = dict(rows)[TARGET_LOG2]
        tool_time, cat_time = result["tilesift"][0], result["cat"][0]
        pairwise_factor = result["pairwise"][0] / tool_time
        cat_factor = tool_time / cat_time
        counts = duplicate_percent == TARGET_SHARE
        for text, met in ((f"at least {PAIRWISE_FACTOR_TARGET}× as fast as pairwise: {pairwise_factor:.0f}×",
                           pairwise_factor >= PAIRWISE_FACTOR_TARGET),
                          (f"within {CAT_FACTOR_TARGET}× of cat: {cat_factor:.2f}×", cat_factor <= CAT_FACTOR_TARGET)):
            verdict = ("met" if met else "MISSED") if counts else "for information"
            print(f"- 2^{TARGET_LOG2} tiles, {duplicate_percent} % duplicates, tilesift {text} ({verdict})")
            if counts and not met:
                missed.append(text)
    print()
    print(f"Figures written to {csv_path}; draw them with bench/plot_scaling.py {csv_path} OUT.svg")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
