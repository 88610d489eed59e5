#!/usr/bin/env python3
"""Whole runs of tilesift against the floor, the plain pairwise search and cat.

    bench/scaling.py [--build-dir DIR] [--csv FILE] [--no-build] [--before TOOL] [--sizes 14,15,16]

Builds the tool and bench/pairwise_tilesift with the `bench` preset (unless
--no-build), makes Map16 files of 2^8, 2^12, 2^14, 2^15, 2^16, 2^20 and 2^23
tiles in a temporary folder that it removes afterwards (--sizes picks some
of them), and times on each file:

  - tilesift, typing the file's name at its prompt as a user would;
  - the floor: cat FILE REPORT-SIZED > OUT, one process that reads the Map16
    file and a file as large as the tool's report and writes both, which is
    the least that any program making the report has to do;
  - pairwise_tilesift FILE, the same loading and report around the
    original pairwise search; only up to 2^16 tiles, as its time grows with
    the square of the tile count;
  - cat FILE > /dev/null, the cost of reading the file at all;
  - with --before TOOL, another build of tilesift (say, of an earlier
    commit) on the same file, so that both are timed under the same load.

Wall time is the median of several runs (fewer for the larger files), the
programs taking turns in an order that turns by one each round; minor page
faults are the median of the same runs,
from the children's resource usage; peak memory is the least maximum
resident set size of 5 more runs, from /usr/bin/time -v (Debian package
`time`). Before
the timed runs, each program runs once on the file: tilesift must report
what the file holds, and pairwise_tilesift and the --before tool must write
a report equal to tilesift's.

Two sets of files: about half of the tiles copies of random earlier tiles,
and no duplicates at all. Prints a Markdown table for each and checks the
targets below; writes the same figures to a CSV file (default
scaling.csv in the build folder), which bench/plot_scaling.py draws.

Targets, on the files with duplicates: a whole run of tilesift at most 1.5
times as long as the floor at 2^14, 2^15 and 2^16 tiles; at 2^14 tiles at
least 100 times as fast as the pairwise program. On every file: the tool's
peak memory at most 48 bytes per tile + 16 MiB; with --before, 2^23
tiles no slower (beyond 2 % of noise), and for information whether its
peak memory grew beyond the earlier build's (by more than 64 KiB): the
tool maps its larger arrays in whole huge pages of 2 MiB, which trades a
few MiB of memory at the smaller sizes for time. Exits 1 when a target is
missed, naming it on a line of its own, 2 when something needed is missing.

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

LOG2_SIZES = [8, 12, 14, 15, 16, 20, 23]
PAIRWISE_MAX_LOG2 = 16
# Timed runs of the tool, the floor and cat, and of the pairwise program, per size.
RUNS = {8: 51, 12: 31, 14: 31, 15: 31, 16: 31, 20: 9, 23: 5}
PAIRWISE_RUNS = {8: 51, 12: 11, 14: 11, 15: 5, 16: 3}
# Runs for the peak memory of each program on each file.
RSS_RUNS = 5
SHARES = [(50, "about half of the tiles copies of random earlier tiles"), (0, "no duplicates")]

MIB = 1 << 20
MEMORY_PER_TILE_LIMIT = 48
MEMORY_BASE_LIMIT = 16 * MIB
MEMORY_NOISE = 64 * 1024
LARGEST_NOISE = 1.02
PAIRWISE_FACTOR_TARGET = 100
PAIRWISE_TARGET_LOG2 = 14
FLOOR_FACTOR_TARGET = 1.5
FLOOR_TARGET_LOG2 = [14, 15, 16]
TARGET_SHARE = 50

PROGRAMS = ["tilesift", "before", "floor", "pairwise", "cat"]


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


class Command:
    """A program's arguments, and where its standard input comes from and
    its standard output goes (a file it empties first)."""

    def __init__(self, argv, stdin=os.devnull, stdout=os.devnull):
        self.argv, self.stdin, self.stdout = argv, stdin, stdout


def spawn(command):
    """Runs a command; its wall time in seconds and its minor page faults.
    posix_spawn costs the timer far less than subprocess does."""
    actions = [
        (os.POSIX_SPAWN_OPEN, 0, command.stdin, os.O_RDONLY, 0),
        (os.POSIX_SPAWN_OPEN, 1, command.stdout, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
    ]
    start = time.perf_counter()
    pid = os.posix_spawn(command.argv[0], command.argv, os.environ, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        fail(f"{' '.join(command.argv)} ended with {os.waitstatus_to_exitcode(status)}", 1)
    return elapsed, usage.ru_minflt


def max_rss_bytes(command, work):
    report = os.path.join(work, "time.txt")
    with open(command.stdin, "rb") as stdin, open(command.stdout, "wb") as stdout:
        subprocess.run(["/usr/bin/time", "-v", "-o", report] + command.argv, stdin=stdin, stdout=stdout, check=True)
    with open(report) as lines:
        for line in lines:
            if "Maximum resident set size" in line:
                return int(line.rsplit(":", 1)[1]) * 1024
    fail("/usr/bin/time -v gave no maximum resident set size", 1)


def run_tool(command, name, expected):
    """One untimed run of a tool that is typed the file's name; it must say
    `expected` on its console."""
    with open(command.stdin, "rb") as stdin:
        run = subprocess.run(command.argv, stdin=stdin, capture_output=True, check=True)
    if expected not in run.stdout.decode(errors="replace").splitlines():
        fail(f"{command.argv[0]} did not say {expected.strip()!r} on {name}:\n{run.stdout.decode(errors='replace')}",
             1)


def check_outputs(commands, name, duplicate_percent, log2):
    """One untimed run of each program: the tool says what the file holds,
    and the pairwise program and the earlier build write the very same
    report. Returns the report's size."""
    expected = "  File created." if duplicate_percent > 0 else "  No duplicates were found."
    report = name[:-3] + "txt"
    run_tool(commands["tilesift"], name, expected)
    report_size = os.path.getsize(report) if duplicate_percent > 0 else 0
    if duplicate_percent > 0:
        shutil.copyfile(report, report + ".tool")
    for other in ("pairwise", "before"):
        if other not in commands:
            continue
        run_tool(commands[other], name, expected)
        if duplicate_percent > 0 and not filecmp.cmp(report, report + ".tool", shallow=False):
            fail(f"the {other} program's report on 2^{log2} tiles differs from the tool's", 1)
    return report_size


def measure_file(programs, work, log2, duplicate_percent):
    """Times every program on one file;
    {program: (median seconds, runs, median minor page faults, max RSS bytes)}."""
    count = 1 << log2
    name = f"tiles{log2}.bin"
    make_map16_file(name, count, duplicate_percent, seed=log2 * 1000 + duplicate_percent)
    typed = f"typed{log2}"
    with open(typed, "w") as out:
        out.write(name + "\n")
    commands = {"tilesift": Command([programs["tilesift"]], stdin=typed)}
    if "before" in programs:
        commands["before"] = Command([programs["before"]], stdin=typed)
    if log2 <= PAIRWISE_MAX_LOG2:
        # Given the file's name as its argument, it reads nothing typed.
        commands["pairwise"] = Command([programs["pairwise"], name])
    report_size = check_outputs(commands, name, duplicate_percent, log2)
    # The floor reads a file of the report's size; what it holds does not matter.
    with open("report-sized", "wb") as out:
        out.write(b"-" * report_size)
    commands["floor"] = Command(["/bin/cat", name, "report-sized"], stdout="floor.out")
    commands["cat"] = Command(["/bin/cat", name])

    runs = {program: [] for program in commands}
    order = list(commands)
    for run in range(RUNS[log2]):
        # The order turns by one each round, so that no program always runs
        # right after the same one: a program that writes a file leaves the
        # system work (freeing the blocks it replaced, writing back) that
        # slows whichever program comes next.
        for program in order[run % len(order):] + order[:run % len(order)]:
            if program != "pairwise" or run < PAIRWISE_RUNS[log2]:
                runs[program].append(spawn(commands[program]))
    results = {}
    for program, command in commands.items():
        # The least of a few runs: what else the measuring adds only ever adds.
        rss = min(max_rss_bytes(command, work) for _ in range(RSS_RUNS))
        times = [seconds for seconds, _ in runs[program]]
        faults = [faults for _, faults in runs[program]]
        results[program] = (statistics.median(times), len(times), statistics.median(faults), rss)
    for leftover in os.listdir(work):
        if not leftover.endswith(".program"):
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
    with_before = "before" in rows[0][1]
    print(f"### {title}")
    print()
    before_columns = ("before | before / tilesift | ", "---|---|") if with_before else ("", "")
    print(f"| Tiles | File | tilesift | {before_columns[0]}floor | tilesift / floor | cat | pairwise "
          "| pairwise / tilesift | Minor page faults: tilesift | cat | Peak memory: tilesift "
          f"| {'before | ' if with_before else ''}pairwise | cat |")
    print(f"|---|---|---|{before_columns[1]}---|---|---|---|---|---|---|---|{'---|' if with_before else ''}---|---|")
    for log2, result in rows:
        count = 1 << log2
        tool_time, _, tool_faults, tool_rss = result["tilesift"]
        floor_time = result["floor"][0]
        cat_time, _, cat_faults, cat_rss = result["cat"]
        if "pairwise" in result:
            pair_time, _, _, pair_rss = result["pairwise"]
            pairwise = (format_time(pair_time), format_factor(pair_time / tool_time), format_memory(pair_rss))
        else:
            pairwise = ("—", "—", "—")
        before_time = before_memory = ""
        if with_before:
            time_then, _, _, rss_then = result["before"]
            before_time = f"{format_time(time_then)} | {format_factor(time_then / tool_time)} | "
            before_memory = f"{format_memory(rss_then)} | "
        size = f"{8 * count // 1024} KiB" if 8 * count < MIB else f"{8 * count // MIB} MiB"
        print(f"| 2^{log2} = {count:,} | {size} | {format_time(tool_time)} | {before_time}{format_time(floor_time)} "
              f"| {format_factor(tool_time / floor_time)} | {format_time(cat_time)} | {pairwise[0]} | {pairwise[1]} "
              f"| {tool_faults:.0f} | {cat_faults:.0f} | {format_memory(tool_rss)} | {before_memory}{pairwise[2]} "
              f"| {format_memory(cat_rss)} |")
    print()
    if pairwise_note:
        print(pairwise_note)
        print()


def check_targets(tables):
    """Prints each target with whether it was met; the lines of those missed."""
    missed = []

    def verdict(text, met, counts=True):
        print(f"- {text} ({('met' if met else 'MISSED') if counts else 'for information'})")
        if counts and not met:
            missed.append(text)

    for duplicate_percent, _, rows in tables:
        for log2, result in rows:
            rss = result["tilesift"][3]
            limit = MEMORY_PER_TILE_LIMIT * (1 << log2) + MEMORY_BASE_LIMIT
            if rss > limit:
                missed.append(f"tilesift peak memory at 2^{log2} tiles, {duplicate_percent} % duplicates: "
                              f"{format_memory(rss)} > {format_memory(limit)}")
    worst = max(((result["tilesift"][3] - MEMORY_BASE_LIMIT) / (1 << log2), log2, percent)
                for percent, _, rows in tables for log2, result in rows)
    print(f"- tilesift peak memory at most {MEMORY_PER_TILE_LIMIT} bytes per tile + 16 MiB at every size: "
          f"{'met' if not missed else 'MISSED'} (most: {worst[0]:.1f} bytes per tile beyond 16 MiB, "
          f"at 2^{worst[1]} tiles, {worst[2]} % duplicates)")
    for duplicate_percent, _, rows in tables:
        counts = duplicate_percent == TARGET_SHARE
        by_size = dict(rows)
        for log2 in FLOOR_TARGET_LOG2:
            if log2 in by_size:
                factor = by_size[log2]["tilesift"][0] / by_size[log2]["floor"][0]
                verdict(f"2^{log2} tiles, {duplicate_percent} % duplicates: tilesift within {FLOOR_FACTOR_TARGET}× "
                        f"of the floor: {factor:.2f}×", factor <= FLOOR_FACTOR_TARGET, counts)
        if PAIRWISE_TARGET_LOG2 in by_size:
            result = by_size[PAIRWISE_TARGET_LOG2]
            factor = result["pairwise"][0] / result["tilesift"][0]
            verdict(f"2^{PAIRWISE_TARGET_LOG2} tiles, {duplicate_percent} % duplicates: tilesift at least "
                    f"{PAIRWISE_FACTOR_TARGET}× as fast as pairwise: {factor:.0f}×", factor >= PAIRWISE_FACTOR_TARGET,
                    counts)
    if "before" not in tables[0][2][0][1]:
        return missed
    for duplicate_percent, _, rows in tables:
        grown = [f"2^{log2}: {format_memory(result['tilesift'][3])} > {format_memory(result['before'][3])}"
                 for log2, result in rows if result["tilesift"][3] > result["before"][3] + MEMORY_NOISE]
        verdict(f"{duplicate_percent} % duplicates: tilesift peak memory no larger than before's at any size"
                f"{': ' + ', '.join(grown) if grown else ''}", not grown, counts=False)
        largest, result = rows[-1]
        factor = result["tilesift"][0] / result["before"][0]
        verdict(f"2^{largest} tiles, {duplicate_percent} % duplicates: tilesift no slower than before: "
                f"{format_time(result['tilesift'][0])} against {format_time(result['before'][0])}",
                factor <= LARGEST_NOISE)
    return missed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default=os.path.join(REPO, "build", "bench"),
                        help="the bench preset's build folder (default: build/bench)")
    parser.add_argument("--csv", help="where to write the figures (default: scaling.csv in the build folder)")
    parser.add_argument("--no-build", action="store_true", help="use the programs as they are built")
    parser.add_argument("--before", help="another build of tilesift to time beside this one")
    parser.add_argument("--sizes", help="log2 of the tile counts to run, separated by commas "
                        f"(default: {','.join(map(str, LOG2_SIZES))})")
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)
    csv_path = os.path.abspath(args.csv or os.path.join(build_dir, "scaling.csv"))
    sizes = LOG2_SIZES
    if args.sizes:
        sizes = sorted({int(size) for size in args.sizes.split(",")})
        if not set(sizes) <= set(LOG2_SIZES):
            fail(f"--sizes takes some of {','.join(map(str, LOG2_SIZES))}")

    if not os.access("/usr/bin/time", os.X_OK):
        fail("/usr/bin/time is needed (apt-get install time)")
    if not args.no_build:
        for step in (["cmake", "--preset", "bench"],
                     ["cmake", "--build", "--preset", "bench", "--target", "tilesift", "pairwise_tilesift"]):
            if subprocess.run(step, cwd=REPO, stdout=sys.stderr).returncode != 0:
                fail(f"{' '.join(step)} failed")
    programs = {"tilesift": os.path.join(build_dir, "tilesift"),
                "pairwise": os.path.join(build_dir, "bench", "pairwise_tilesift")}
    if args.before:
        programs["before"] = os.path.abspath(args.before)
    for program in programs.values():
        if not os.access(program, os.X_OK):
            fail(f"no built program at {program} (cmake --preset bench && cmake --build --preset bench)")

    load_before = os.getloadavg()[0]
    started = time.monotonic()
    work = tempfile.mkdtemp(prefix="tilesift-scaling-")
    here = os.getcwd()
    tables = []
    try:
        os.chdir(work)
        # Every program runs from a copy made the same way: how a program's
        # file came into the page cache (written by the linker or copied)
        # changes how many of its pages each fault maps, and so its peak
        # memory, by up to 100 KiB.
        programs = {program: shutil.copy(path, os.path.join(work, f"{program}.program"))
                    for program, path in programs.items()}
        for duplicate_percent, description in SHARES:
            rows = []
            for log2 in sizes:
                print(f"2^{log2} tiles, {duplicate_percent} % duplicates...", file=sys.stderr)
                rows.append((log2, measure_file(programs, work, log2, duplicate_percent)))
            tables.append((duplicate_percent, description, rows))
    finally:
        os.chdir(here)
        shutil.rmtree(work, ignore_errors=True)
    load_after = os.getloadavg()[0]

    print(f"Whole runs, median wall time, median minor page faults and peak memory (max RSS); "
          f"{os.cpu_count()} cores, load average {load_before:.2f} before and {load_after:.2f} after, "
          f"{time.monotonic() - started:.0f} s in all.")
    print()
    with open(csv_path, "w", newline="") as out:
        writer = csv.writer(out)
        writer.writerow(["duplicate_percent", "tiles", "program", "runs", "median_ms", "ns_per_tile",
                         "minor_faults", "max_rss_kib"])
        for duplicate_percent, description, rows in tables:
            for log2, result in rows:
                for program in PROGRAMS:
                    if program in result:
                        seconds, runs, faults, rss = result[program]
                        writer.writerow([duplicate_percent, 1 << log2, program, runs, f"{seconds * 1e3:.4f}",
                                         f"{seconds * 1e9 / (1 << log2):.2f}", f"{faults:.0f}", rss // 1024])
            note = ""
            if any("pairwise" in result for _, result in rows) and any("pairwise" not in result for _, result in rows):
                largest = max(log2 for log2, result in rows if "pairwise" in result)
                pairwise_time = dict(rows)[largest]["pairwise"][0]
                note = (f"Pairwise runs of 2^{largest} tiles take {format_time(pairwise_time)}; at 2^20 they would "
                        f"take about {pairwise_time * 4 ** (20 - largest) / 60:.0f} minutes ({4 ** (20 - largest)} times as "
                        "long), so larger files "
                        "are left out (—).")
            print_table(f"Files with {description}", rows, note)

    print("### Targets")
    print()
    missed = check_targets(tables)
    print()
    print(f"Figures written to {csv_path}; draw them with bench/plot_scaling.py {csv_path} OUT.svg")
    for text in missed:
        print(f"scaling.py: target missed: {text}", file=sys.stderr)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
