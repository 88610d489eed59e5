#!/usr/bin/env python3
"""The page map's budgets at 2^16 tiles, half of them copies of random
earlier tiles (the files of scaling.py): its size against 8 bytes a tile
plus 64 KiB, and a whole run with --page-map against one without, both
timed with hyperfine (-N: no shell between it and the tool), the two taking
turns. Prints the figures and whether the budgets are met.

    bench/page_map.py build/release/tilesift

The page's own budgets (drawn within 1 s of loading, a click highlighting a
group within 100 ms, in headless Chromium) are measured by the browser
test's case at 2^16 tiles:

    /usr/bin/python3 tests/browser/page_map_test.py --tool build/release/tilesift --screenshots /tmp/shots --only tiles_2_16
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scaling import make_map16_file  # noqa: E402

TILES = 1 << 16


def hyperfine(folder, commands, runs):
    out = os.path.join(folder, "hyperfine.json")
    subprocess.run(["hyperfine", "-N", "--warmup", "20", "--runs", str(runs), "--export-json", out] + commands,
                   cwd=folder, check=True, stdout=subprocess.DEVNULL)
    with open(out) as file:
        return [result for result in json.load(file)["results"]]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    tool = os.path.abspath(sys.argv[1])
    folder = tempfile.mkdtemp(prefix="tilesift-page-map-")
    try:
        make_map16_file(os.path.join(folder, "tiles.bin"), TILES, 50, 16)
        subprocess.run([tool, "--no-pause", "--page-map", "tiles.bin"], cwd=folder, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        size = os.path.getsize(os.path.join(folder, "tiles.html"))
        budget = 8 * TILES + 64 * 1024
        print(f"page map at {TILES} tiles: {size} bytes, {size / TILES:.2f} bytes a tile "
              f"(budget {budget}: {'met' if size <= budget else 'NOT met'})")
        without = f"{tool} --no-pause tiles.bin"
        with_map = f"{tool} --no-pause --page-map tiles.bin"
        results = hyperfine(folder, [without, with_map], 300)
        times = {r["command"]: r for r in results}
        plain, mapped = times[without], times[with_map]
        factor = mapped["median"] / plain["median"]
        for name, r in (("without --page-map", plain), ("with --page-map", mapped)):
            print(f"whole run {name}: median {r['median'] * 1000:.2f} ms, mean {r['mean'] * 1000:.2f} "
                  f"± {r['stddev'] * 1000:.2f} ms ({len(r['times'])} runs)")
        print(f"with / without: {factor:.2f} (budget 2: {'met' if factor <= 2 else 'NOT met'})")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
