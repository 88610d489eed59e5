#!/usr/bin/env python3
"""The page map's budgets at 2^16 tiles, half of them copies of random
earlier tiles (the files of scaling.py). Prints each figure and whether its
budget is met:

- the page map's size: at most 8 bytes a tile plus 64 KiB;
- in headless Chromium, driven as the browser test drives it
  (tests/browser/page_map_test.py): the page fully drawn within 1 s of
  loading (the median of 5 loads, the first in a fresh browser), and a
  click highlighting the largest group within 100 ms, to the next frame
  shown (the median of 5 clicks);
- a whole run with --page-map at most twice as long as one without, both
  timed with hyperfine (-N: no shell between it and the tool), the two
  taking turns;
- with pictures (--vram and --cgram, from a video memory and colours made
  as the browser test makes them): the page map at most 8 bytes a tile
  plus 128 KiB, and a whole run at most 1.3 times one with the plain page
  map, the medians of runs that take turns one by one.

    /usr/bin/python3 bench/page_map.py build/release/tilesift

Without Chromium, chromedriver or Selenium for this Python (Debian's
python3-selenium is for /usr/bin/python3) the browser's figures are left
out, saying which is missing. The browser test holds the page only to
coarse bounds, several times these budgets.
"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import urllib.parse

# The browser test's driver code is imported from the source tree, which
# keeps no compiled bytecode.
sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tests", "browser"))
import page_map_test as browser  # noqa: E402
from scaling import Command, make_map16_file, spawn  # noqa: E402

TILES = 1 << 16

# The budgets.
FILE_BYTES_PER_TILE = 8
FILE_BYTES_BEYOND = 64 * 1024
DRAWN_WITHIN_MS = 1000
HIGHLIGHTED_WITHIN_MS = 100
RUN_TIME_FACTOR = 2.0
PICTURES_FILE_BYTES_BEYOND = 128 * 1024
PICTURES_RUN_TIME_FACTOR = 1.3
PICTURES_ROUNDS = 301

LOADS = 5
CLICKS = 5


def hyperfine(folder, commands, runs):
    out = os.path.join(folder, "hyperfine.json")
    subprocess.run(["hyperfine", "-N", "--warmup", "20", "--runs", str(runs), "--export-json", out] + commands,
                   cwd=folder, check=True, stdout=subprocess.DEVNULL)
    with open(out) as file:
        return [result for result in json.load(file)["results"]]


def verdict(met):
    return "met" if met else "NOT met"


def measure_in_browser(folder):
    """The page tiles.html in `folder` drawn after loading, and a click on
    the largest group's last tile, in headless Chromium."""
    try:
        driver, profile = browser.start_browser()
    except SystemExit:  # the browser test's way to skip, having said why
        print("in headless Chromium: not measured")
        return
    try:
        url = "file://" + urllib.parse.quote(os.path.join(folder, "tiles.html"))
        drawn = []
        for _ in range(LOADS):
            driver.get("about:blank")
            driver.get(url)
            drawn.append(driver.execute_async_script(browser.WAIT_DRAWN))
        median = statistics.median(drawn)
        print(f"in headless Chromium, drawn {median:.0f} ms after loading began, median of {LOADS} loads "
              f"({', '.join(f'{ms:.0f}' for ms in drawn)} ms) "
              f"(budget {DRAWN_WITHIN_MS} ms: {verdict(median <= DRAWN_WITHIN_MS)})")

        with open(os.path.join(folder, "tiles.bin"), "rb") as file:
            head = browser.heads_of(browser.Tiles(file.read()))
        largest = max(browser.groups_of(head).values(), key=len)
        tile = largest[-1]
        canvas = browser.canvas_of(driver, tile, 0)
        x, y = browser.cell_offset(tile, 0)
        took = [driver.execute_async_script(browser.CLICK_AND_TIME, canvas, x, y) for _ in range(CLICKS)]
        median = statistics.median(took)
        print(f"in headless Chromium, a click highlights a group of {len(largest)} tiles in {median:.1f} ms, "
              f"median of {CLICKS} clicks ({', '.join(f'{ms:.1f}' for ms in took)} ms) "
              f"(budget {HIGHLIGHTED_WITHIN_MS} ms: {verdict(median <= HIGHLIGHTED_WITHIN_MS)})")
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def measure_pictures(tool, folder):
    """The page map with pictures: its size, and whole runs with it against
    runs with the plain page map, taking turns one run at a time (each
    round in the other order), the medians of PICTURES_ROUNDS each."""
    dumps = browser.generated_dumps(17)
    for name, content in (("vram.bin", dumps.video_memory), ("cgram.bin", dumps.colours)):
        with open(os.path.join(folder, name), "wb") as file:
            file.write(content)
    tiles = os.path.join(folder, "tiles.bin")
    plain = Command([tool, "--no-pause", "--page-map", tiles])
    pictures = Command([tool, "--no-pause", "--vram", os.path.join(folder, "vram.bin"), "--cgram",
                        os.path.join(folder, "cgram.bin"), tiles])
    spawn(pictures)
    size = os.path.getsize(os.path.join(folder, "tiles.html"))
    budget = FILE_BYTES_PER_TILE * TILES + PICTURES_FILE_BYTES_BEYOND
    print(f"page map with pictures at {TILES} tiles: {size} bytes, {size / TILES:.2f} bytes a tile "
          f"(budget {budget}: {verdict(size <= budget)})")
    times = {"plain": [], "pictures": []}
    for _ in range(20):
        spawn(plain)
        spawn(pictures)
    for round_ in range(PICTURES_ROUNDS):
        order = (("plain", plain), ("pictures", pictures))
        for name, command in order if round_ % 2 else order[::-1]:
            times[name].append(spawn(command)[0])
    medians = {name: statistics.median(runs) for name, runs in times.items()}
    factor = medians["pictures"] / medians["plain"]
    for name, median in medians.items():
        print(f"whole run with the {'page map with pictures' if name == 'pictures' else 'plain page map'}: "
              f"median {median * 1000:.2f} ms ({PICTURES_ROUNDS} runs, in turns)")
    print(f"with pictures / plain page map: {factor:.2f} "
          f"(budget {PICTURES_RUN_TIME_FACTOR:g}: {verdict(factor <= PICTURES_RUN_TIME_FACTOR)})")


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
        budget = FILE_BYTES_PER_TILE * TILES + FILE_BYTES_BEYOND
        print(f"page map at {TILES} tiles: {size} bytes, {size / TILES:.2f} bytes a tile "
              f"(budget {budget}: {verdict(size <= budget)})")
        measure_in_browser(folder)
        without = f"{tool} --no-pause tiles.bin"
        with_map = f"{tool} --no-pause --page-map tiles.bin"
        results = hyperfine(folder, [without, with_map], 300)
        times = {r["command"]: r for r in results}
        plain, mapped = times[without], times[with_map]
        factor = mapped["median"] / plain["median"]
        for name, r in (("without --page-map", plain), ("with --page-map", mapped)):
            print(f"whole run {name}: median {r['median'] * 1000:.2f} ms, mean {r['mean'] * 1000:.2f} "
                  f"± {r['stddev'] * 1000:.2f} ms ({len(r['times'])} runs)")
        print(f"with / without: {factor:.2f} (budget {RUN_TIME_FACTOR:g}: {verdict(factor <= RUN_TIME_FACTOR)})")
        measure_pictures(tool, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
