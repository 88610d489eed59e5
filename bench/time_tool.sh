#!/usr/bin/env bash
# Times whole runs of the built tool against `cat` of the same file, and
# measures the tool's peak memory on a large file.
#
#   bench/time_tool.sh [TOOL]
#
# TOOL defaults to build/release/tilesift under the repository root; this
# script builds nothing. It makes, in a temporary folder that it removes
# afterwards, a Map16 file of 16,384 tiles and one of 2^23 tiles (64 MiB),
# each with about half of its tiles copies of random earlier tiles, then:
#   - runs the tool on the small file and `cat FILE > /dev/null` on it,
#     alternately, RUNS times each (default 20), and compares the medians;
#   - does the same on the large file, fewer times (LARGE_RUNS, default 5),
#     for information;
#   - reads the tool's peak memory (maximum resident set size) on the large
#     file from /usr/bin/time -v.
# Targets: the tool's median on 16,384 tiles at most 1.5 times cat's, and
# its peak memory on 2^23 tiles at most 48 bytes per tile + 16 MiB. Exits 1
# when a target is missed, 2 when something needed is missing.
#
# Needs python3 and GNU time (Debian package `time`). The machine should be
# otherwise quiet: other work running at the same time skews the figures.

set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tool=${1:-$repo/build/release/tilesift}
runs=${RUNS:-20}
large_runs=${LARGE_RUNS:-5}

if [[ ! -x $tool ]]; then
  echo "time_tool.sh: no built tool at $tool (build it first: cmake --preset release && cmake --build --preset release)" >&2
  exit 2
fi
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")
if ! command -v python3 > /dev/null; then
  echo "time_tool.sh: python3 is needed" >&2
  exit 2
fi
if [[ ! -x /usr/bin/time ]]; then
  echo "time_tool.sh: /usr/bin/time is needed (apt-get install time)" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

small_tiles=16384
large_tiles=$((1 << 23))
small=$work/small.bin
large=$work/large.bin

# Map16 files: distinct tiles are random 8-byte values; each tile after the
# first is, with probability 1/2, a copy of a random earlier tile.
python3 - "$small" "$small_tiles" "$large" "$large_tiles" << 'EOF'
import random
import sys

def make(path, count, seed):
    rnd = random.Random(seed)
    data = bytearray(rnd.randbytes(8 * count))
    uniform = rnd.random
    for i in range(1, count):
        if uniform() < 0.5:
            j = int(uniform() * i) * 8
            data[8 * i:8 * i + 8] = data[j:j + 8]
    with open(path, "wb") as out:
        out.write(data)

make(sys.argv[1], int(sys.argv[2]), 1)
make(sys.argv[3], int(sys.argv[4]), 2)
EOF

# Medians of alternating runs of the tool and of cat on one file, in
# milliseconds: "TOOL_MS CAT_MS". Fails when the tool does not report
# having written its output file, as the figures would then mean nothing.
time_runs() {
  python3 - "$tool" "$1" "$2" << 'EOF'
import statistics
import subprocess
import sys
import time

tool, path, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
entered = (path + "\n").encode()

check = subprocess.run([tool], input=entered, capture_output=True, check=True)
if b"File created." not in check.stdout:
    sys.exit("the tool did not write its report:\n" + check.stdout.decode(errors="replace"))

def tool_run():
    start = time.perf_counter()
    subprocess.run([tool], input=entered, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start

def cat_run():
    start = time.perf_counter()
    subprocess.run(["cat", path], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start

cat_run()  # the file is in the page cache from here on
tool_times, cat_times = [], []
for _ in range(runs):
    tool_times.append(tool_run())
    cat_times.append(cat_run())
print(f"{statistics.median(tool_times) * 1e3:.3f} {statistics.median(cat_times) * 1e3:.3f}")
EOF
}

small_times=$(time_runs "$small" "$runs")
large_times=$(time_runs "$large" "$large_runs")
read -r small_tool_ms small_cat_ms <<< "$small_times"
read -r large_tool_ms large_cat_ms <<< "$large_times"

# Peak memory of one whole run on the large file.
/usr/bin/time -v -o "$work/time.txt" "$tool" <<< "$large" > /dev/null
max_rss_kib=$(awk -F': *' '/Maximum resident set size/ { print $2 }' "$work/time.txt")

python3 - "$small_tiles" "$small_tool_ms" "$small_cat_ms" "$large_tiles" "$large_tool_ms" "$large_cat_ms" \
  "$max_rss_kib" "$runs" "$large_runs" << 'EOF'
import sys

small_tiles, small_tool, small_cat = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
large_tiles, large_tool, large_cat = int(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6])
max_rss = int(sys.argv[7]) * 1024
runs, large_runs = int(sys.argv[8]), int(sys.argv[9])

MIB = 1 << 20
ratio = small_tool / small_cat
ratio_limit = 1.5
rss_limit = 48 * large_tiles + 16 * MIB
rows = [
    (f"{small_tiles} tiles: tool run, median of {runs}", f"{small_tool:.2f} ms", "", ""),
    (f"{small_tiles} tiles: cat, median of {runs}", f"{small_cat:.2f} ms", "", ""),
    (f"{small_tiles} tiles: tool / cat", f"{ratio:.2f}", f"<= {ratio_limit:.2f}",
     "met" if ratio <= ratio_limit else "MISSED"),
    (f"{large_tiles} tiles: tool run, median of {large_runs}", f"{large_tool:.1f} ms", "", ""),
    (f"{large_tiles} tiles: cat, median of {large_runs}", f"{large_cat:.1f} ms", "", ""),
    (f"{large_tiles} tiles: tool / cat", f"{large_tool / large_cat:.1f}", "", ""),
    (f"{large_tiles} tiles: peak memory (max RSS)", f"{max_rss / MIB:.1f} MiB", f"<= {rss_limit / MIB:.1f} MiB",
     "met" if max_rss <= rss_limit else "MISSED"),
    (f"{large_tiles} tiles: peak memory per tile", f"{max_rss / large_tiles:.1f} B", "", ""),
]
widths = [max(len(row[i]) for row in rows + [("figure", "value", "target", "")]) for i in range(4)]
for row in [("figure", "value", "target", "")] + rows:
    print("  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())
sys.exit(0 if ratio <= ratio_limit and max_rss <= rss_limit else 1)
EOF
