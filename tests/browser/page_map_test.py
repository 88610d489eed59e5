#!/usr/bin/env python3
"""The page map in a real browser: headless Chromium, driven by chromedriver
through Selenium. One table of cases; each makes a Map16 file (and a
companion), runs the tool with --page-map on it, loads the page map from
disk and checks it against what this script works out from the file's bytes
itself: which cells carry the mark of a duplicate or of a group's head, the
pages and their counts, the list of groups, and which cells a click, a
key or the list of groups highlights; that the page is not grossly slow
at 2^16 tiles (its budgets are bench/page_map.py's to measure); and that
the page logs no error. Where the page's groups differ from the file's,
it says at which tiles. A screenshot of each case goes to --screenshots.

Exits 77, which CTest counts as a skip, when there is no browser, driver or
Selenium to run it with, saying which is missing."""

import argparse
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse
from dataclasses import dataclass, field
from typing import Optional

SKIP = 77

# The page map's size budget, which depends on nothing but the tool.
FILE_BYTES_PER_TILE = 8
FILE_BYTES_BEYOND = 64 * 1024

# The page's speed budgets at 2^16 tiles with half of them duplicates
# (drawn within 1 s of loading, a click highlighting a group within 100 ms,
# a whole run with the page map at most twice as long as one without) are
# measured and reported by bench/page_map.py. This test runs beside other
# builds, where a second is no promise: it fails only a page grossly
# slower, GROSSLY_SLOWER times those budgets.
GROSSLY_SLOWER = 5
SLOWEST_DRAWN_MS = 1000 * GROSSLY_SLOWER
SLOWEST_HIGHLIGHT_MS = 100 * GROSSLY_SLOWER
SLOWEST_RUN_TIME_FACTOR = 2.0 * GROSSLY_SLOWER

# How many differences a failure lists.
DIFFERENCES_LISTED = 10


def skip(reason):
    print(f"SKIPPED: {reason}")
    sys.exit(SKIP)


# ---------------------------------------------------------------------------
# The files, and what they hold by their bytes alone.

@dataclass
class Tiles:
    map16: bytes
    companion: Optional[bytes] = None


def generated(count, seed, duplicate_share=0.5, acts_like_values=0):
    """`count` tiles, each a copy of a random earlier tile with the chance
    `duplicate_share`, otherwise random bytes; with `acts_like_values`, a
    companion of that many different 'Acts like' values, so that some equal
    tiles act differently."""
    rng = random.Random(seed)
    tiles = []
    for t in range(count):
        if t > 0 and rng.random() < duplicate_share:
            tiles.append(tiles[rng.randrange(t)])
        else:
            tiles.append(rng.getrandbits(64).to_bytes(8, "little"))
    companion = None
    if acts_like_values:
        companion = b"".join(rng.randrange(acts_like_values).to_bytes(2, "little") for _ in range(count))
    return Tiles(b"".join(tiles), companion)


def heads_of(tiles):
    """For every tile, the first tile equal to it, when some other tile is:
    the head itself for a head; None for a tile that no other equals. Two
    tiles are equal when their 8 bytes are and, with a companion of 2 bytes
    a tile, their 'Acts like' values too."""
    count = len(tiles.map16) // 8
    with_acts_like = tiles.companion is not None and len(tiles.companion) == 2 * count
    first = {}
    head = [None] * count
    for t in range(count):
        key = tiles.map16[8 * t:8 * t + 8] + (tiles.companion[2 * t:2 * t + 2] if with_acts_like else b"")
        if key in first:
            head[t] = first[key]
            head[first[key]] = first[key]
        else:
            first[key] = t
    return head


def groups_of(head):
    groups = {}
    for t, h in enumerate(head):
        if h is not None:
            groups.setdefault(h, []).append(t)
    return groups


# ---------------------------------------------------------------------------
# The cases.

@dataclass
class Case:
    name: str
    tiles: Tiles
    first_tile: Optional[str] = None  # as typed after --first-tile
    first_number: int = 0  # what it means
    file_name: str = "tiles.bin"
    timed: bool = False  # held to the bounds on its speed
    keys: bool = False  # also drive it with the keyboard
    extra: dict = field(default_factory=dict)


CASES = [
    Case("single_page", generated(256, 1)),
    Case("companion_first_tile_aligned", generated(700, 2, acts_like_values=3), "0x200", 0x200, keys=True),
    Case("first_tile_not_aligned", generated(600, 3), "$1F0", 0x1F0, keys=True),
    Case("tiles_2_16", generated(1 << 16, 4), timed=True),
    Case("path_with_markup", generated(300, 5), "7F", 0x7F, file_name="a<b>&\"q'.bin"),
]


# ---------------------------------------------------------------------------
# The browser.

def start_browser():
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        skip("Selenium is not installed for this Python (Debian: apt-get install python3-selenium)")
    browser = shutil.which("chromium") or ("/usr/bin/chromium" if os.path.exists("/usr/bin/chromium") else None)
    driver = shutil.which("chromedriver") or (
        "/usr/bin/chromedriver" if os.path.exists("/usr/bin/chromedriver") else None)
    if not browser:
        skip("no Chromium to run the page map in (Debian: apt-get install chromium)")
    if not driver:
        skip("no chromedriver to drive Chromium with (Debian: apt-get install chromium-driver)")
    options = webdriver.ChromeOptions()
    options.binary_location = browser
    profile = tempfile.mkdtemp(prefix="tilesift-chromium-")
    # No connection is made anywhere: the machine may have no network.
    for argument in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--window-size=1400,1000", f"--user-data-dir={profile}"):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(driver), options=options), profile


# Waits for the page to say it has drawn, then for the frame after it to be
# shown: the time from the start of loading, in ms.
WAIT_DRAWN = """
const done = arguments[0];
const wait = () => {
  if (document.documentElement.dataset.state === "drawn") {
    requestAnimationFrame(() => setTimeout(() => done(performance.now())));
  } else {
    setTimeout(wait, 2);
  }
};
wait();
"""

# What the pages show, read from their canvases. The page map draws 7 x 7
# pixels a cell: the grid's line, then 6 x 6 of the cell; a head carries a
# black ring (its pixel (2, 1) black, (1, 1) not), a duplicate a black cross
# ((1, 1) black, (2, 1) not), a cell of the chosen group a black frame
# ((0, 0) black), a cell outside the file is grey (236, 236, 236), a tile
# without duplicates white. Each cell becomes one character: "x" outside
# the file, "." no duplicates, "h" head, "d" duplicate, upper-case when
# framed; "?" anything else.
READ_PAGES = """
const black = (d, i) => d[i] === 0 && d[i + 1] === 0 && d[i + 2] === 0;
return [...document.querySelectorAll("#pages section")].map((section) => {
  const canvas = section.querySelector("canvas");
  const side = canvas.width;
  const d = canvas.getContext("2d").getImageData(0, 0, side, side).data;
  let cells = "";
  for (let cell = 0; cell < 256; cell++) {
    const x0 = (cell % 16) * 7 + 1, y0 = Math.floor(cell / 16) * 7 + 1;
    const at = (x, y) => ((y0 + y) * side + x0 + x) * 4;
    const cross = black(d, at(1, 1)), ring = black(d, at(2, 1)), frame = black(d, at(0, 0));
    let c = "?";
    if (cross && !ring) c = "d";
    else if (ring && !cross) c = "h";
    else if (!cross && !ring && !frame) {
      const i = at(3, 0);
      c = d[i] === 255 && d[i + 1] === 255 && d[i + 2] === 255 ? "." : d[i] === 236 && d[i + 1] === 236 ? "x" : "?";
    }
    cells += frame ? c.toUpperCase() : c;
  }
  return { heading: section.querySelector("h2").textContent, count: section.querySelector("p").textContent,
           columns: section.querySelector(".cols").textContent, rows: section.querySelector(".rows").textContent,
           cells };
});
"""

# Clicks the element arguments[0] at (arguments[1], arguments[2]) CSS pixels
# from its top left corner, as a user's click would (mouse events at that
# point), and measures the time from the click to the next frame shown.
CLICK_AND_TIME = """
const [target, x, y, done] = arguments;
target.scrollIntoView({ block: "center" });
requestAnimationFrame(() => setTimeout(() => {
  const box = target.getBoundingClientRect();
  const at = { bubbles: true, cancelable: true, view: window, clientX: box.left + x, clientY: box.top + y };
  const start = performance.now();
  target.dispatchEvent(new MouseEvent("mousemove", at));
  target.dispatchEvent(new MouseEvent("mousedown", at));
  target.dispatchEvent(new MouseEvent("mouseup", at));
  target.dispatchEvent(new MouseEvent("click", at));
  requestAnimationFrame(() => setTimeout(() => done(performance.now() - start)));
}));
"""


class Failures:
    def __init__(self, case):
        self.case = case
        self.messages = []

    def check(self, condition, message):
        if not condition:
            self.messages.append(f"{self.case}: {message}")
        return condition


def hex_of(number):
    return f"{number:X}"


def expected_pages(head, first):
    count = len(head)
    pages = {}
    for page in range(first // 256, (first + count - 1) // 256 + 1):
        cells = ""
        duplicates = 0
        in_file = 0
        for i in range(256):
            t = page * 256 + i - first
            if t < 0 or t >= count:
                cells += "x"
                continue
            in_file += 1
            if head[t] is None:
                cells += "."
            elif head[t] == t:
                cells += "h"
            else:
                cells += "d"
                duplicates += 1
        pages[page] = (cells, duplicates, in_file)
    return pages


# The cells' characters of READ_PAGES, in words.
CELL_MEANINGS = {"x": "outside the file", ".": "no other tile equals it", "h": "heads its group",
                 "d": "duplicates an earlier tile", "?": "an unreadable cell"}


def cell_meaning(c):
    meaning = CELL_MEANINGS.get(c.lower(), f"{c!r}")
    return meaning + ", framed" if c.isupper() else meaning


def summarised(differences):
    """The first DIFFERENCES_LISTED of `differences`, in one line."""
    more = len(differences) - DIFFERENCES_LISTED
    return "; ".join(differences[:DIFFERENCES_LISTED]) + (f"; and {more} more" if more > 0 else "")


def mark_differences(shown, head, first):
    """Where the pages shown (READ_PAGES) differ from the marks the tiles'
    groups `head` give: each cell that shows other than expected, by its
    tile number as the page numbers it, and each page shown or missing
    that should not be."""
    expected = expected_pages(head, first)
    differences = []
    seen = set()
    for section in shown:
        numbered = re.match(r"Page ([0-9A-F]+) ", section["heading"])
        if not numbered:
            differences.append(f"a page is headed {section['heading']!r}")
            continue
        page = int(numbered.group(1), 16)
        seen.add(page)
        if page not in expected:
            differences.append(f"page {page:X} is shown, which holds none of the file's tiles")
            continue
        for i, (want, got) in enumerate(zip(expected[page][0], section["cells"])):
            if want != got:
                differences.append(f"tile {hex_of(page * 256 + i)}: expected {cell_meaning(want)}, "
                                   f"found {cell_meaning(got)}")
    differences += [f"page {page:X} is not shown" for page in expected if page not in seen]
    return differences


# The rows of the list of groups drawn so far: each group's number, the
# head's number on its button and the list of its duplicates.
READ_GROUP_LIST = """
return [...document.querySelectorAll("#grouplist button[data-g]")].map(
  (button) => [Number(button.dataset.g), button.textContent, button.nextElementSibling.textContent]);
"""


def group_list_differences(rows, groups, first):
    """Where the rows of the list of groups (READ_GROUP_LIST) differ from
    the tiles' `groups`, taken in the order of their heads."""
    heads = sorted(groups)
    differences = []
    for g, head_number, duplicates in rows:
        if g >= len(heads):
            differences.append(f"row {g + 1} lists {head_number} | {duplicates}, but there are {len(heads)} groups")
            continue
        want_head = hex_of(first + heads[g])
        want_duplicates = ", ".join(hex_of(first + t) for t in groups[heads[g]][1:])
        if (head_number, duplicates) != (want_head, want_duplicates):
            differences.append(f"row {g + 1}: expected {want_head} | {want_duplicates}, "
                               f"found {head_number} | {duplicates}")
    return differences


def framed_tiles(shown, first):
    tiles = set()
    for section in shown:
        page = int(re.match(r"Page ([0-9A-F]+) ", section["heading"]).group(1), 16)
        for i, c in enumerate(section["cells"]):
            if c.isupper():
                tiles.add(page * 256 + i - first)
    return tiles


def cell_offset(tile, first):
    """Where in its page's canvas (339 CSS pixels square, 3 to a canvas
    pixel) the middle of tile's cell is."""
    cell = (first + tile) % 256
    return 3 * ((cell % 16) * 7 + 4), 3 * ((cell // 16) * 7 + 4)


def canvas_of(driver, tile, first):
    from selenium.webdriver.common.by import By
    page = (first + tile) // 256 - first // 256
    return driver.find_elements(By.CSS_SELECTOR, "#pages section canvas")[page]


def details(driver):
    from selenium.webdriver.common.by import By
    return driver.find_element(By.ID, "details").text


def group_text(group, first):
    return (f"group of {len(group)}: head {hex_of(first + group[0])}, duplicates "
            + ", ".join(hex_of(first + t) for t in group[1:]))


def run_tool(tool, case, folder, page_map=True):
    arguments = [tool, "--no-pause"]
    if page_map:
        arguments.append("--page-map")
    if case.first_tile is not None:
        arguments += ["--first-tile", case.first_tile]
    arguments.append(case.file_name)
    return subprocess.run(arguments, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)


def median_run_time(tool, case, folder, page_map, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        run_tool(tool, case, folder, page_map)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def save_screenshot(driver, screenshots, case):
    os.makedirs(screenshots, exist_ok=True)
    driver.execute_script("window.scrollTo(0, 0)")
    driver.save_screenshot(os.path.join(screenshots, case.name + ".png"))


def check_case(driver, tool, case, screenshots, time_runs):
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys

    failures = Failures(case.name)
    folder = tempfile.mkdtemp(prefix="tilesift-browser-")
    try:
        with open(os.path.join(folder, case.file_name), "wb") as file:
            file.write(case.tiles.map16)
        if case.tiles.companion is not None:
            with open(os.path.join(folder, case.file_name[:-4] + "G.bin"), "wb") as file:
                file.write(case.tiles.companion)
        ran = run_tool(tool, case, folder)
        if not failures.check(ran.returncode == 0 and b"  Page map created." in ran.stdout,
                              f"the tool ended with {ran.returncode}: {ran.stdout!r} {ran.stderr!r}"):
            return failures.messages
        page_path = os.path.join(folder, case.file_name[:-3] + "html")
        head = heads_of(case.tiles)
        groups = groups_of(head)
        first = case.first_number
        count = len(head)

        size = os.path.getsize(page_path)
        failures.check(size <= FILE_BYTES_PER_TILE * count + FILE_BYTES_BEYOND,
                       f"the page map has {size} bytes for {count} tiles")
        if case.timed:
            print(f"{case.name}: page map of {size} bytes, {size / count:.2f} bytes a tile")

        url = "file://" + urllib.parse.quote(page_path)
        drawn_ms = []
        for _ in range(3 if case.timed else 1):
            driver.get("about:blank")
            driver.get(url)
            drawn_ms.append(driver.execute_async_script(WAIT_DRAWN))
        if case.timed:
            print(f"{case.name}: drawn {', '.join(f'{ms:.0f}' for ms in drawn_ms)} ms after loading began")
            failures.check(min(drawn_ms) <= SLOWEST_DRAWN_MS, f"drawn only {min(drawn_ms):.0f} ms after loading, "
                                                              f"over {SLOWEST_DRAWN_MS} ms")

        # The path as typed, as text.
        failures.check(driver.find_element(By.ID, "path").text == case.file_name,
                       f"the path shows as {driver.find_element(By.ID, 'path').text!r}")
        failures.check(driver.title == "Page map of " + case.file_name, f"the title is {driver.title!r}")
        failures.check(not driver.find_elements(By.CSS_SELECTOR, "header b"), "the path made an element")

        # Every page, its labels, counts and marks; where the marks differ
        # from the tiles' groups, which tiles, and nothing more is checked:
        # what follows finds tiles by their groups.
        shown = driver.execute_script(READ_PAGES)
        pages = expected_pages(head, first)
        failures.check(len(shown) == len(pages), f"{len(shown)} pages shown, {len(pages)} expected")
        for section, (page, (cells, duplicates, in_file)) in zip(shown, pages.items()):
            labelled = [
                failures.check(section["heading"] == f"Page {hex_of(page)} tiles {hex_of(page * 256)}\u2013"
                               f"{hex_of(page * 256 + 255)}", f"page {page:X} is headed {section['heading']!r}"),
                failures.check(section["count"] == f"{duplicates} of its {in_file} tiles duplicate an earlier tile.",
                               f"page {page:X} says {section['count']!r}"),
                failures.check(section["columns"] == "0123456789ABCDEF" and section["rows"].split() == list(
                    "0123456789ABCDEF"), f"page {page:X} is labelled {section['columns']!r}, {section['rows']!r}")]
            if not all(labelled):
                break
        differences = mark_differences(shown, head, first)
        if not failures.check(not differences, f"the pages differ from the tiles' groups in {len(differences)} "
                                               f"places: {summarised(differences)}"):
            save_screenshot(driver, screenshots, case)
            return failures.messages

        # The list of groups, as far as it is drawn: each head and its duplicates.
        differences = group_list_differences(driver.execute_script(READ_GROUP_LIST), groups, first)
        failures.check(not differences, f"the list of groups differs from the tiles' groups in {len(differences)} "
                                        f"rows: {summarised(differences)}")

        # Pointing at a duplicate shows its number and its group.
        largest = max(groups.values(), key=len)
        duplicate = largest[-1]
        canvas = canvas_of(driver, duplicate, first)
        driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", canvas)
        from selenium.webdriver.common.action_chains import ActionChains
        x, y = cell_offset(duplicate, first)
        ActionChains(driver).move_to_element_with_offset(canvas, x - 169, y - 169).perform()
        text = details(driver)
        failures.check(text.startswith(f"Tile {hex_of(first + duplicate)} ") and text.endswith(
            group_text(largest, first)), f"pointing at tile {hex_of(first + duplicate)} shows {text!r}")

        # Clicking it highlights its group, and only that, on every page.
        took = driver.execute_async_script(CLICK_AND_TIME, canvas, x, y)
        if case.timed:
            print(f"{case.name}: a group of {len(largest)} highlighted {took:.1f} ms after the click")
            failures.check(took <= SLOWEST_HIGHLIGHT_MS, f"highlighted only {took:.0f} ms after the click, "
                                                         f"over {SLOWEST_HIGHLIGHT_MS} ms")
        highlighted = framed_tiles(driver.execute_script(READ_PAGES), first)
        failures.check(highlighted == set(largest),
                       f"a click on {hex_of(first + duplicate)} highlights {sorted(highlighted)}, not {largest}")

        if case.keys:
            # Tab reaches the cell clicked; the arrow keys move on, Enter chooses.
            target = duplicate + 1 if duplicate + 1 < count else duplicate - 1
            driver.switch_to.active_element.send_keys(Keys.ARROW_RIGHT if target > duplicate else Keys.ARROW_LEFT)
            text = details(driver)
            failures.check(text.startswith(f"Tile {hex_of(first + target)}"), f"the key moved to {text!r}")
            driver.switch_to.active_element.send_keys(Keys.ENTER)
            expected = set(groups.get(head[target], [])) if head[target] is not None else set()
            highlighted = framed_tiles(driver.execute_script(READ_PAGES), first)
            failures.check(highlighted == expected, f"Enter on {hex_of(first + target)} highlights "
                                                    f"{sorted(highlighted)}, not {sorted(expected)}")

        # Choosing a group in the list highlights it and shows its first tile.
        heads = sorted(groups)
        chosen = heads[min(len(heads) - 1, 100)]
        buttons = driver.find_elements(By.CSS_SELECTOR, "#grouplist button")
        if not failures.check(buttons, "the list of groups shows no group"):
            return failures.messages
        failures.check(buttons[0].text == hex_of(first + heads[0]), f"the list begins with {buttons[0].text}")
        listed = driver.find_element(By.CSS_SELECTOR, "#grouplist li li span").text
        failures.check(listed == ", ".join(hex_of(first + t) for t in groups[heads[0]][1:]),
                       f"the list's first row lists {listed!r}")
        button = next((b for b in buttons if b.text == hex_of(first + chosen)), None)
        if failures.check(button is not None, f"group {hex_of(first + chosen)} is not in the list's first part"):
            driver.execute_script("arguments[0].scrollIntoView({block: 'center'}); arguments[0].click()", button)
            driver.execute_async_script("requestAnimationFrame(() => setTimeout(arguments[0]))")
            highlighted = framed_tiles(driver.execute_script(READ_PAGES), first)
            failures.check(highlighted == set(groups[chosen]), f"choosing {hex_of(first + chosen)} in the list "
                                                               f"highlights {sorted(highlighted)}")
            in_view = driver.execute_script(
                "const b = arguments[0].getBoundingClientRect(); return b.top >= 0 && b.bottom <= innerHeight;",
                canvas_of(driver, chosen, first))
            failures.check(in_view, f"the page of tile {hex_of(first + chosen)} is not in view")

        errors = [entry for entry in driver.get_log("browser") if entry["level"] in ("SEVERE", "WARNING")]
        failures.check(not errors, f"the console logged {errors}")

        save_screenshot(driver, screenshots, case)

        if case.timed and time_runs:
            with_map = without_map = 0.0
            ratios = []
            for _ in range(3):
                without_map = median_run_time(tool, case, folder, False, time_runs)
                with_map = median_run_time(tool, case, folder, True, time_runs)
                ratios.append(with_map / without_map)
            print(f"{case.name}: a whole run takes {with_map * 1000:.2f} ms with the page map, "
                  f"{without_map * 1000:.2f} ms without (ratios {', '.join(f'{r:.2f}' for r in ratios)})")
            failures.check(min(ratios) <= SLOWEST_RUN_TIME_FACTOR, f"a run with the page map takes {min(ratios):.2f} "
                                                                   f"times as long as one without, over "
                                                                   f"{SLOWEST_RUN_TIME_FACTOR:g}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return failures.messages


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True, help="the built tilesift")
    parser.add_argument("--screenshots", required=True, help="where each case's screenshot goes")
    parser.add_argument("--time-runs", type=int, default=21,
                        help="runs of the tool timed each way for the run-time budget (0: none)")
    parser.add_argument("--only", help="run only the case of this name")
    arguments = parser.parse_args()

    driver, profile = start_browser()
    messages = []
    try:
        for case in CASES:
            if arguments.only and case.name != arguments.only:
                continue
            found = check_case(driver, os.path.abspath(arguments.tool), case, arguments.screenshots, arguments.time_runs)
            print(f"{'FAILED' if found else 'passed'}: {case.name}")
            messages += found
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
    for message in messages:
        print(message)
    return 1 if messages else 0


if __name__ == "__main__":
    sys.exit(main())
