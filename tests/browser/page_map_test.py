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

The cases with pictures also hand the tool a video memory and colours
made here (--vram, --cgram) and compare every page, pixel by pixel, with
each tile as this script draws it from those bytes and the Map16 file's
words itself: the pictures, their frames and marks, over a backdrop or the
checkerboard; the switch back to squares, the details' picture, and the
pages painted as they come into view and before printing. With
--windows-tool they run with the page of the Windows build under Wine
instead. The case at 2^16 tiles with pictures, held to the page's speed
budgets, runs only by hand (--only pictures_2_16).

Exits 77, which CTest counts as a skip, when there is no browser, driver or
Selenium to run it with, saying which is missing."""

import argparse
import base64
import os
import random
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse
from dataclasses import dataclass, field
from typing import Optional

SKIP = 77

# The ids and keys that the page's HTML shares with its style sheet and
# script, read from the one place the tool names them, each one-line
# definition `inline constexpr std::string_view NAME = "value";`. The
# script snippets below write a name as the page's own files do, @NAME@.
NAMES_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "src", "pagemap",
                            "page_map_names.h")


def page_names(path):
    with open(path, encoding="utf-8") as header:
        return dict(re.findall(r'inline constexpr std::string_view ([A-Z_]+) = "([A-Za-z0-9_-]*)"', header.read()))


NAMES = page_names(NAMES_HEADER)


def with_names(text):
    """`text` with each @NAME@ replaced by the name's value."""
    return re.sub(r"@([A-Z_]+)@", lambda m: NAMES[m.group(1)], text)


# The page map's size budget, which depends on nothing but the tool; a
# page with pictures also carries the video memory and colours.
FILE_BYTES_PER_TILE = 8
FILE_BYTES_BEYOND = 64 * 1024
FILE_BYTES_BEYOND_WITH_PICTURES = 128 * 1024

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
# With pictures, the same page at 2^16 tiles is held to its own budgets
# only when run by hand (--only pictures_2_16), on a quiet machine: the
# first screen painted within 0.5 s of loading (the least of 3 loads), a
# page painted within 50 ms of coming into view, a click highlighting a
# group within 100 ms (the medians of 5 pages and of 3 clicks).
PICTURES_DRAWN_WITHIN_MS = 500
PAGE_PAINTED_WITHIN_MS = 50
PICTURES_HIGHLIGHTED_WITHIN_MS = 100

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
# Pictures: a video memory and colours made here, and each tile as the game
# draws it from them, decoded here from the bytes alone.

VIDEO_MEMORY_BYTES = 65536
# Palette row MARKED_ROW is drawn only by two 16 x 16 tiles, one all black
# and one all white: four times the 8 x 8 tile SOLID_TILES[name][0], whose
# pixels are all SOLID_TILES[name][1], colour 1 (black) or 2 (white) of that
# row. No other colour is black or white, so that the marks' black ink and
# white outline stand out on every other picture.
MARKED_ROW = 7
SOLID_TILES = {"black": (0x3FE, 1), "white": (0x3FF, 2)}
SOLID_COLOURS = {1: 0x8000, 2: 0xFFFF}  # BGR555 with bit 15 set, which changes nothing
CHECKERBOARD = ((0xD8, 0xD8, 0xD8), (0xF0, 0xF0, 0xF0))


@dataclass
class Dumps:
    video_memory: bytes
    colours: bytes
    backdrop: Optional[str] = None  # as typed after --backdrop
    backdrop_rgb: Optional[tuple] = None  # what it means


def solid_8x8(value):
    """The 32 bytes of an 8 x 8 tile whose every pixel is `value`."""
    tile = bytearray(32)
    for plane, offset in enumerate((0, 1, 16, 17)):
        if value >> plane & 1:
            for row in range(8):
                tile[offset + 2 * row] = 0xFF
    return bytes(tile)


def generated_dumps(seed, backdrop=None, backdrop_rgb=None):
    """Random video memory, in which every pixel value shows up in every 8 x 8
    tile but the two solid ones, and 256 random colours, about half of them
    with bit 15 set, none black or white but the solid tiles' two."""
    rng = random.Random(seed)
    video = bytearray(rng.randbytes(VIDEO_MEMORY_BYTES))
    for tile8, value in SOLID_TILES.values():
        video[32 * tile8:32 * tile8 + 32] = solid_8x8(value)
    colours = []
    for _ in range(256):
        colour = rng.getrandbits(16)
        while colour & 0x7FFF in (0, 0x7FFF):
            colour = rng.getrandbits(16)
        colours.append(colour)
    for value, colour in SOLID_COLOURS.items():
        colours[16 * MARKED_ROW + value] = colour
    return Dumps(bytes(video), struct.pack("<256H", *colours), backdrop, backdrop_rgb)


def word(tile8, row, flip_x=0, flip_y=0, priority=0):
    """A Map16 tile's word for one 8 x 8 tile: YXPCCCTT TTTTTTTT."""
    return flip_y << 15 | flip_x << 14 | priority << 13 | row << 10 | tile8


def picture_tiles(count, seed, duplicate_share=0.2):
    """`count` tiles, each a copy of a random earlier tile with the chance
    `duplicate_share`; the others' words take 8 x 8 tiles from all of
    0x000-0x3FF and every flip (none, X, Y, both) in every palette row but
    MARKED_ROW, with the priority bit at random. The all-black and the
    all-white tile come twice each, a head and its duplicate."""
    rng = random.Random(seed)
    tiles = []
    n = 0
    for t in range(count):
        if t > 0 and rng.random() < duplicate_share:
            tiles.append(tiles[rng.randrange(t)])
            continue
        words = []
        for _ in range(4):
            words.append(word(rng.randrange(0x400), n // 4 % MARKED_ROW, n & 1, n >> 1 & 1, rng.getrandbits(1)))
            n += 1
        tiles.append(struct.pack("<4H", *words))
    for i, (tile8, _) in enumerate(SOLID_TILES.values()):
        solid = struct.pack("<4H", *(word(tile8, MARKED_ROW, q & 1, q >> 1, 0) for q in range(4)))
        tiles[5 + i] = tiles[count - 7 - i] = solid
    return Tiles(b"".join(tiles))


def rgb_of(bgr555):
    """A colour word as 8-bit red, green and blue; bit 15 shows nothing."""
    widened = lambda c: c << 3 | c >> 2
    return widened(bgr555 & 31), widened(bgr555 >> 5 & 31), widened(bgr555 >> 10 & 31)


def pixel_value(video_memory, tile8, x, y):
    """The 4-bit value of pixel (x, y) of 8 x 8 tile `tile8`: 32 bytes a tile,
    row y in bytes 2y (plane 0), 2y + 1 (1), 16 + 2y (2), 17 + 2y (3), bit 7
    the leftmost pixel."""
    at = 32 * tile8 + 2 * y
    planes = (video_memory[at], video_memory[at + 1], video_memory[at + 16], video_memory[at + 17])
    return sum((plane >> (7 - x) & 1) << i for i, plane in enumerate(planes))


def backdrop_at(dumps, x, y):
    if dumps.backdrop_rgb is not None:
        return dumps.backdrop_rgb
    return CHECKERBOARD[(x // 4 + y // 4) % 2]


def picture_of(map16, t, dumps):
    """Tile t as the game draws it: 16 rows of 16 (red, green, blue)."""
    picture = [[None] * 16 for _ in range(16)]
    for quadrant, w in enumerate(struct.unpack_from("<4H", map16, 8 * t)):
        left, top = 8 * (quadrant // 2), 8 * (quadrant % 2)  # top-left, bottom-left, top-right, bottom-right
        tile8, row, flip_x, flip_y = w & 0x3FF, w >> 10 & 7, w >> 14 & 1, w >> 15
        for y in range(8):
            for x in range(8):
                value = pixel_value(dumps.video_memory, tile8, 7 - x if flip_x else x, 7 - y if flip_y else y)
                colour = struct.unpack_from("<H", dumps.colours, 2 * (16 * row + value))[0]
                picture[top + y][left + x] = rgb_of(colour) if value else backdrop_at(dumps, left + x, top + y)
    return picture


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
    dumps: Optional[Dumps] = None  # run with --vram and --cgram: the page shows pictures
    by_hand: bool = False  # held to the page's budgets, run only when --only names it
    windows: bool = False  # also with the Windows build's page, when --windows-tool names it


CASES = [
    Case("single_page", generated(256, 1)),
    Case("companion_first_tile_aligned", generated(700, 2, acts_like_values=3), "0x200", 0x200, keys=True),
    Case("first_tile_not_aligned", generated(600, 3), "$1F0", 0x1F0, keys=True),
    Case("tiles_2_16", generated(1 << 16, 4), timed=True),
    Case("path_with_markup", generated(300, 5), "7F", 0x7F, file_name="a<b>&\"q'.bin"),
    Case("pictures_over_checkerboard", picture_tiles(600, 6), dumps=generated_dumps(7), keys=True, windows=True),
    Case("pictures_over_backdrop_bgr555", picture_tiles(500, 8), "$1F0", 0x1F0,
         dumps=generated_dumps(9, "$2D6B", rgb_of(0x2D6B))),
    Case("pictures_over_backdrop_rgb", picture_tiles(300, 10), dumps=generated_dumps(11, "#3C8AD2", (0x3C, 0x8A, 0xD2)),
         windows=True),
    Case("pictures_2_16", picture_tiles(1 << 16, 12, 0.5), dumps=generated_dumps(13), by_hand=True),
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
READ_PAGES = with_names("""
const black = (d, i) => d[i] === 0 && d[i + 1] === 0 && d[i + 2] === 0;
return [...document.querySelectorAll("#@PAGES_ID@ section")].map((section) => {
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
""")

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
READ_GROUP_LIST = with_names("""
return [...document.querySelectorAll("#@GROUP_LIST_ID@ button[data-g]")].map(
  (button) => [Number(button.dataset.g), button.textContent, button.nextElementSibling.textContent]);
""")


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
    return driver.find_elements(By.CSS_SELECTOR, f"#{NAMES['PAGES_ID']} section canvas")[page]


def details(driver):
    from selenium.webdriver.common.by import By
    return driver.find_element(By.ID, NAMES["DETAILS_ID"]).text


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


def save_screenshot(driver, screenshots, case, suffix=""):
    os.makedirs(screenshots, exist_ok=True)
    driver.execute_script("window.scrollTo(0, 0)")
    driver.save_screenshot(os.path.join(screenshots, case.name + suffix + ".png"))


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
        failures.check(driver.find_element(By.ID, NAMES["PATH_ID"]).text == case.file_name,
                       f"the path shows as {driver.find_element(By.ID, NAMES['PATH_ID']).text!r}")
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
        buttons = driver.find_elements(By.CSS_SELECTOR, f"#{NAMES['GROUP_LIST_ID']} button")
        if not failures.check(buttons, "the list of groups shows no group"):
            return failures.messages
        failures.check(buttons[0].text == hex_of(first + heads[0]), f"the list begins with {buttons[0].text}")
        listed = driver.find_element(By.CSS_SELECTOR, f"#{NAMES['GROUP_LIST_ID']} li li span").text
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


# ---------------------------------------------------------------------------
# The page with pictures. Each page's canvas is 305 x 305 pixels, shown at
# 610 x 610 CSS pixels: a grid line every 19 pixels, and in the cell of
# column c and row r a frame, the ring of the 18 x 18 square at
# (19c + 1, 19r + 1), around the tile's picture at (19c + 2, 19r + 2). Pages
# are painted as they come near the view.

PICTURE_SIDE = 305
PICTURE_SHOWN = 610
PITCH = 19
MARK_SIDE = 7  # a head's or a duplicate's mark covers this corner of the picture
LINE = (200, 200, 200)
ABSENT = (236, 236, 236)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
PLAIN_CANVAS_SIDE = 113  # without pictures

# pixelsOf(canvas): its size, how large it shows, whether it is smoothed, and
# its pixels, RGBA in base 64. They are read from a copy, so that the
# page's own canvas is never read back (Chromium warns of a canvas read
# back often that was not made for it) and whatever kind of context drew it.
PIXELS_OF = """
const pixelsOf = (canvas) => {
  const copy = document.createElement("canvas");
  copy.width = canvas.width;
  copy.height = canvas.height;
  const context = copy.getContext("2d", { willReadFrequently: true });
  context.drawImage(canvas, 0, 0);
  const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
  let binary = "";
  for (let i = 0; i < data.length; i += 0x8000) binary += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
  const box = canvas.getBoundingClientRect();
  return { width: canvas.width, height: canvas.height, shownWidth: box.width, shownHeight: box.height,
           rendering: getComputedStyle(canvas).imageRendering, rgba: btoa(binary) };
};
"""

# Scrolls page section arguments[0] (its data-p) into view, waits until it
# is painted (its canvas exists) with a canvas arguments[1] pixels wide,
# and reads that canvas (pixelsOf); null when that does not come within 5 s.
READ_PAGE_PIXELS = with_names(PIXELS_OF + """
const [p, width, done] = arguments;
const section = document.querySelector(`#@PAGES_ID@ section[data-p="${p}"]`);
section.scrollIntoView({ block: "center" });
const start = performance.now();
const read = () => {
  const canvas = section.querySelector(".cells canvas");
  if (canvas && canvas.width === width) done(pixelsOf(canvas));
  else if (performance.now() - start > 5000) done(null);
  else setTimeout(read, 5);
};
read();
""")

# The details' text and picture (pixelsOf), or no picture.
READ_DETAILS = with_names(PIXELS_OF + """
const details = document.getElementById("@DETAILS_ID@");
const canvas = details.querySelector("canvas");
return { text: details.textContent, picture: canvas ? pixelsOf(canvas) : null };
""")

# Scrolls page section arguments[0] into view and measures the time from
# then until it is painted and the frame after it is shown.
SCROLL_AND_TIME = with_names("""
const [p, done] = arguments;
const section = document.querySelector(`#@PAGES_ID@ section[data-p="${p}"]`);
const start = performance.now();
section.scrollIntoView({ block: "center" });
const wait = () => {
  if (section.querySelector(".cells canvas")) {
    requestAnimationFrame(() => setTimeout(() => done(performance.now() - start)));
  } else if (performance.now() - start > 5000) {
    done(null);
  } else {
    setTimeout(wait, 1);
  }
};
wait();
""")


class Pixels:
    """A canvas's pixels as pixelsOf read them."""

    def __init__(self, read):
        self.width, self.height = read["width"], read["height"]
        self.shown = (read["shownWidth"], read["shownHeight"])
        self.rendering = read["rendering"]
        self.rgba = base64.b64decode(read["rgba"])

    def at(self, x, y):
        i = 4 * (y * self.width + x)
        return tuple(self.rgba[i:i + 3])

    def square(self, left, top, side):
        return [[self.at(left + x, top + y) for x in range(side)] for y in range(side)]


def rgb_text(colour):
    return "#" + "".join(f"{c:02X}" for c in colour)


def ring_of(left, top, side):
    """The pixels of a square's outermost ring, in order around it."""
    last = side - 1
    return ([(left + i, top) for i in range(last)] + [(left + last, top + i) for i in range(last)]
            + [(left + last - i, top + last) for i in range(last)] + [(left, top + last - i) for i in range(last)])


def frame_kind(pixels, c, r):
    """What the frame of cell (c, r) shows: "plain" (white), "chosen"
    (alternating black and white), a group's colour, or None (anything else)."""
    ring = [pixels.at(x, y) for x, y in ring_of(PITCH * c + 1, PITCH * r + 1, 18)]
    if all(colour == WHITE for colour in ring):
        return "plain"
    if all(colour in (BLACK, WHITE) for colour in ring) and all(a != b for a, b in zip(ring, ring[1:] + ring[:1])):
        return "chosen"
    return ring[0] if all(colour == ring[0] for colour in ring) else None


def picture_differences(shown, expected, marked):
    """Where the picture `shown` differs from the tile's picture `expected`
    (both 16 rows of 16 colours): every pixel differs that is not part of a
    mark, which only a `marked` tile carries, in black and white, in its top
    left MARK_SIDE x MARK_SIDE pixels. Returns the differences in words and
    the mark, {(x, y): colour} of its pixels that differ from the picture."""
    wrong = []
    mark = {}
    for y in range(16):
        for x in range(16):
            if shown[y][x] == expected[y][x]:
                continue
            if marked and x < MARK_SIDE and y < MARK_SIDE and shown[y][x] in (BLACK, WHITE):
                mark[(x, y)] = shown[y][x]
            else:
                wrong.append((x, y))
    if not wrong:
        return [], mark
    x, y = wrong[0]
    return [f"{len(wrong)} pixels differ from the tile's, the first at ({x}, {y}): {rgb_text(shown[y][x])} "
            f"instead of {rgb_text(expected[y][x])}"], mark


@dataclass
class PictureCheck:
    """What a page with pictures is checked against, and what its pages
    showed: each group's frame colour and each marked tile's mark."""
    tiles: Tiles
    dumps: Dumps
    head: list
    first: int
    chosen: set = field(default_factory=set)  # the tiles of the chosen group
    group_colours: dict = field(default_factory=dict)
    marks: dict = field(default_factory=dict)  # tile: its mark (picture_differences)
    pictures: dict = field(default_factory=dict)

    def picture(self, t):
        if t not in self.pictures:
            self.pictures[t] = picture_of(self.tiles.map16, t, self.dumps)
        return self.pictures[t]


def solid_name(check, t):
    """"black" or "white" for the all-black or all-white tile, else None."""
    for name, (tile8, _) in SOLID_TILES.items():
        if check.tiles.map16[8 * t:8 * t + 8] == struct.pack("<4H", *(word(tile8, MARKED_ROW, q & 1, q >> 1, 0)
                                                                     for q in range(4))):
            return name
    return None


def cell_differences(pixels, check, t, c, r):
    """How the cell of column c and row r, which holds tile t, differs from
    what it should show; records its group's colour and its mark in `check`."""
    if t < 0 or t >= len(check.head):
        square = [colour for row in pixels.square(PITCH * c + 1, PITCH * r + 1, 18) for colour in row]
        return [] if set(square) == {ABSENT, LINE} else ["outside the file, it is not light grey with a line"]
    differences = []
    group = check.head[t]
    kind = frame_kind(pixels, c, r)
    if t in check.chosen:
        if kind != "chosen":
            differences.append(f"its frame is not black and white, as for the chosen group, but {kind}")
    elif group is None:
        if kind != "plain":
            differences.append(f"its frame is not white, as for a tile no other equals, but {kind}")
    elif kind in ("plain", "chosen", None) or kind in (BLACK, WHITE):
        differences.append(f"its frame is not in its group's colour but {kind}")
    elif check.group_colours.setdefault(group, kind) != kind:
        differences.append(f"its frame is {rgb_text(kind)}, its group's other tiles' "
                           f"{rgb_text(check.group_colours[group])}")
    shown = pixels.square(PITCH * c + 2, PITCH * r + 2, 16)
    wrong, mark = picture_differences(shown, check.picture(t), group is not None)
    differences += wrong
    if group is not None:
        check.marks[t] = mark
        if solid_name(check, t):
            corner = {shown[y][x] for y in range(MARK_SIDE) for x in range(MARK_SIDE)}
            if not {BLACK, WHITE} <= corner:
                differences.append(f"its mark does not show on an all-{solid_name(check, t)} tile")
    return differences


def grid_differences(pixels):
    lines = [(PITCH * k, i) for k in range(17) for i in range(PICTURE_SIDE)]
    wrong = [(x, y) for x, y in lines + [(y, x) for x, y in lines] if pixels.at(x, y) != LINE]
    if not wrong:
        return []
    return [f"{len(wrong)} pixels of the grid's lines are not {rgb_text(LINE)}, the first at {wrong[0]}"]


def page_differences(pixels, check, page):
    """How page `page` (as numbered on the page map) differs from what it
    should show, pixel by pixel: its size, its grid, each cell's frame and
    picture."""
    if (pixels.width, pixels.height) != (PICTURE_SIDE, PICTURE_SIDE):
        return [f"page {page:X}: its canvas is {pixels.width} x {pixels.height}"]
    differences = []
    if pixels.shown != (PICTURE_SHOWN, PICTURE_SHOWN) or pixels.rendering not in ("pixelated", "crisp-edges"):
        differences.append(f"page {page:X}: shown at {pixels.shown}, image-rendering {pixels.rendering}")
    differences += [f"page {page:X}: {d}" for d in grid_differences(pixels)]
    for cell in range(256):
        t = page * 256 + cell - check.first
        differences += [f"tile {hex_of(page * 256 + cell)}: {d}"
                        for d in cell_differences(pixels, check, t, cell % 16, cell // 16)]
    return differences


def mark_rule_differences(check):
    """Whether the marks recorded are a head's and a duplicate's: one mark
    for every head, another for every duplicate, each with black ink and a
    white outline; a cross's strokes meet in the middle of its square, a
    ring's middle is open. The all-black and all-white tiles' marks hide
    partly in their pictures and are checked on their own."""
    seen = {"head": set(), "duplicate": set()}
    for t, mark in check.marks.items():
        if solid_name(check, t) is None:
            seen["head" if check.head[t] == t else "duplicate"].add(frozenset(mark.items()))
    differences = []
    for kind, marks in seen.items():
        if len(marks) != 1:
            differences.append(f"the {kind}s carry {len(marks)} different marks")
            continue
        colours = {colour for _, colour in next(iter(marks))}
        if colours != {BLACK, WHITE}:
            differences.append(f"the {kind}s' mark is not black and white but {sorted(colours)}")
    if all(len(marks) == 1 for marks in seen.values()):
        head_mark, duplicate_mark = (dict(next(iter(seen[kind]))) for kind in ("head", "duplicate"))
        middle = (MARK_SIDE // 2, MARK_SIDE // 2)
        if head_mark == duplicate_mark:
            differences.append("heads and duplicates carry the same mark")
        elif head_mark.get(middle) == BLACK or duplicate_mark.get(middle) != BLACK:
            differences.append("the heads' mark is not a ring or the duplicates' not a cross")
    return differences


def read_page(driver, p, width=PICTURE_SIDE):
    read = driver.execute_async_script(READ_PAGE_PIXELS, p, width)
    return Pixels(read) if read else None


def pages_of(check):
    """The pages (as the page map numbers them) that hold tiles of the file."""
    count = len(check.head)
    return list(range(check.first // 256, (check.first + count - 1) // 256 + 1))


def all_pages_differences(driver, check, pages=None):
    """Each page of `pages` (all, by default) scrolled into view and checked
    pixel by pixel."""
    first_page = check.first // 256
    differences = []
    for page in pages or pages_of(check):
        pixels = read_page(driver, page - first_page)
        if pixels is None:
            differences.append(f"page {page:X} is not painted when scrolled into view")
        else:
            differences += page_differences(pixels, check, page)
    return differences


def details_differences(driver, check, want=None):
    """Whether the details show a tile's number and its picture, 16 x 16
    pixels shown enlarged, exactly as drawn and without marks or frame; the
    tile `want`, or whichever the text names. Returns the tile shown and
    the differences."""
    read = driver.execute_script(READ_DETAILS)
    named = re.match(r"Tile ([0-9A-F]+)", read["text"])
    if not named:
        return None, [f"the details show {read['text']!r}"]
    t = int(named.group(1), 16) - check.first
    if want is not None and t != want:
        return t, [f"the details show tile {hex_of(check.first + t)}, not {hex_of(check.first + want)}"]
    if read["picture"] is None:
        return t, [f"the details of tile {hex_of(check.first + t)} show no picture"]
    pixels = Pixels(read["picture"])
    if (pixels.width, pixels.height) != (16, 16) or pixels.shown[0] <= 16:
        return t, [f"the details' picture is {pixels.width} x {pixels.height}, shown {pixels.shown}"]
    wrong, _ = picture_differences(pixels.square(0, 0, 16), check.picture(t), False)
    return t, [f"the details' picture of tile {hex_of(check.first + t)}: {d}" for d in wrong]


def picture_cell_offset(tile, first):
    """Where in its page's canvas, in CSS pixels from its middle, tile's
    picture's middle is."""
    cell = (first + tile) % 256
    scale = PICTURE_SHOWN // PICTURE_SIDE
    return (scale * (PITCH * (cell % 16) + 10) - PICTURE_SHOWN // 2,
            scale * (PITCH * (cell // 16) + 10) - PICTURE_SHOWN // 2)


def page_canvas(driver, tile, first):
    """The canvas of tile's page, painted."""
    from selenium.webdriver.common.by import By
    p = (first + tile) // 256 - first // 256
    read_page(driver, p)
    return driver.find_element(By.CSS_SELECTOR, f'#{NAMES["PAGES_ID"]} section[data-p="{p}"] .cells canvas')


def hover_differences(driver, check, tile):
    from selenium.webdriver.common.action_chains import ActionChains
    canvas = page_canvas(driver, tile, check.first)
    x, y = picture_cell_offset(tile, check.first)
    ActionChains(driver).move_to_element_with_offset(canvas, x, y).perform()
    differences = details_differences(driver, check, tile)[1]
    # Beside the picture, the text of the page without pictures.
    group = groups_of(check.head).get(check.head[tile]) if check.head[tile] is not None else None
    ending = group_text(group, check.first) if group else "no other tile equals it."
    text = details(driver)
    if not text.endswith(ending):
        differences.append(f"pointing at tile {hex_of(check.first + tile)} shows {text!r}")
    return differences


def keyboard_differences(driver, check):
    """Tab reaches a page: the details show the tile under its cursor; the
    arrow keys move on, and the details follow. Returns the tile reached
    last and the differences."""
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    driver.execute_script("document.activeElement.blur(); window.scrollTo(0, 0)")
    for _ in range(10):
        ActionChains(driver).send_keys(Keys.TAB).perform()
        if driver.execute_script(with_names("return document.activeElement.matches('#@PAGES_ID@ canvas')")):
            break
    else:
        return None, ["Tab reaches no page"]
    t, differences = details_differences(driver, check)
    for key, step in ((Keys.ARROW_RIGHT, 1), (Keys.ARROW_DOWN, 16)):
        if differences or t + step >= len(check.head):
            break
        driver.switch_to.active_element.send_keys(key)
        t += step
        differences += details_differences(driver, check, t)[1]
    return t, differences


def printing_differences(driver, check):
    """Pages are painted as they come near the view, so that the last is
    not painted while the first is in view; all of them before printing."""
    painted = lambda: driver.execute_script(
        with_names("return [...document.querySelectorAll('#@PAGES_ID@ section')]"
                   ".map((s) => s.querySelector('.cells canvas') !== null)"))
    driver.execute_script("window.scrollTo(0, 0)")
    driver.execute_async_script("requestAnimationFrame(() => setTimeout(arguments[0]))")
    if painted()[-1]:
        return ["the last page is painted while the first is in view"]
    driver.print_page()
    unpainted = [check.first // 256 + p for p, done in enumerate(painted()) if not done]
    return [f"page {page:X} is not painted for printing" for page in unpainted]


def switch_differences(driver, check, head):
    """The switch, checked at first: unchecked, the pages show today's
    coloured squares; checked again, the pictures."""
    from selenium.webdriver.common.by import By
    switch = driver.find_element(By.ID, NAMES["SWITCH_ID"])
    if not switch.is_selected():
        return ["the switch to pictures is not checked at first"]
    driver.execute_script("arguments[0].scrollIntoView(); arguments[0].click()", switch)
    pages = pages_of(check)
    plain = [read_page(driver, p, PLAIN_CANVAS_SIDE) for p in range(len(pages))]
    if None in plain:
        return ["without pictures, some page has no canvas of the plain page map's size"]
    shown = {pixels.shown for pixels in plain}
    if shown != {(3 * PLAIN_CANVAS_SIDE, 3 * PLAIN_CANVAS_SIDE)}:
        return [f"without pictures, the pages show at {sorted(shown)} CSS pixels"]
    differences = [f"without pictures, {d}" for d in mark_differences(driver.execute_script(READ_PAGES), head,
                                                                     check.first)]
    driver.execute_script("arguments[0].scrollIntoView(); arguments[0].click()", switch)
    return differences + [f"with pictures again, {d}" for d in all_pages_differences(driver, check, pages[:1])]


class Wine:
    """Runs the Windows build under Wine, in a Wine prefix of its own in a
    temporary folder, which close() removes with the Wine server it started."""

    def __init__(self, program):
        self.program = program
        self.prefix = tempfile.mkdtemp(prefix="tilesift-wine-")
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all", LC_ALL="C.UTF-8",
                        WINEDLLOVERRIDES="mscoree,mshtml=")  # no .NET or browser engine to install

    def command(self):
        # The address space laid out the same on every start: with its heap
        # placed at random, Debian's 64-bit Wine fails to start about one
        # program in a thousand (tests/harness/tool_under_test.h says why).
        return ["setarch", "x86_64", "--addr-no-randomize", "wine", self.program]

    def close(self):
        subprocess.run(["wineserver", "--kill"], env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=120)
        shutil.rmtree(self.prefix, ignore_errors=True)


def write_picture_inputs(case, folder):
    """The case's Map16 file, video memory and colours in `folder`; the
    arguments that hand them to the tool."""
    files = {case.file_name: case.tiles.map16, "vram.bin": case.dumps.video_memory, "cgram.bin": case.dumps.colours}
    for name, content in files.items():
        with open(os.path.join(folder, name), "wb") as file:
            file.write(content)
    arguments = ["--no-pause", "--vram", "vram.bin", "--cgram", "cgram.bin"]
    if case.dumps.backdrop is not None:
        arguments += ["--backdrop", case.dumps.backdrop]
    if case.first_tile is not None:
        arguments += ["--first-tile", case.first_tile]
    return arguments + [case.file_name]


def load(driver, page_path, loads):
    """Loads the page `loads` times; each time, how long after loading began
    it was drawn, in ms."""
    url = "file://" + urllib.parse.quote(page_path)
    drawn_ms = []
    for _ in range(loads):
        driver.get("about:blank")
        driver.get(url)
        drawn_ms.append(driver.execute_async_script(WAIT_DRAWN))
    return drawn_ms


def click_tile(driver, check, tile):
    """Clicks tile's picture as a user would; the time to the next frame, in ms."""
    canvas = page_canvas(driver, tile, check.first)
    x, y = picture_cell_offset(tile, check.first)
    return driver.execute_async_script(CLICK_AND_TIME, canvas, x + PICTURE_SHOWN // 2, y + PICTURE_SHOWN // 2)


def check_pictures_everyday(driver, check, case, failures):
    """Every page pixel by pixel, the marks, the switch, the details on
    hover and from the keyboard, and the group chosen with Enter and with a
    click."""
    from selenium.webdriver.common.keys import Keys

    def expect_none(differences, what):
        return failures.check(not differences, f"{what} in {len(differences)} places: {summarised(differences)}")

    head = check.head
    if case.keys:
        expect_none(printing_differences(driver, check), "the pages are painted out of turn")
    expect_none(switch_differences(driver, check, head), "the switch between pictures and squares fails")
    if not expect_none(all_pages_differences(driver, check), "the pages differ from the tiles' pictures"):
        return
    expect_none(mark_rule_differences(check), "the marks differ from a head's and a duplicate's")

    groups = groups_of(head)
    largest = max(groups.values(), key=len)
    shown = [next(t for t in range(len(head)) if head[t] is None), largest[0], largest[-1]]
    shown += [t for t in range(len(head)) if solid_name(check, t)]
    expect_none([d for t in shown for d in hover_differences(driver, check, t)], "pointing at tiles shows")

    if case.keys:
        t, differences = keyboard_differences(driver, check)
        if expect_none(differences, "the keyboard's tile shows"):
            driver.switch_to.active_element.send_keys(Keys.ENTER)
            check.chosen = set(groups.get(head[t], [])) if head[t] is not None else set()
            expect_none(all_pages_differences(driver, check),
                        f"after Enter on {hex_of(check.first + t)}, the pages show")

    click_tile(driver, check, largest[-1])
    check.chosen = set(largest)
    expect_none(all_pages_differences(driver, check), f"after a click on {hex_of(check.first + largest[-1])}, "
                                                      f"the pages show")


def check_pictures_timed(driver, check, case, failures, drawn_ms):
    """The page's budgets at 2^16 tiles, each printed: the first screen
    painted, pages painted as they come into view, a click highlighting a
    group; and the pages seen on the way pixel by pixel."""
    print(f"{case.name}: first screen drawn {', '.join(f'{ms:.0f}' for ms in drawn_ms)} ms after loading began")
    failures.check(min(drawn_ms) <= PICTURES_DRAWN_WITHIN_MS,
                   f"drawn only {min(drawn_ms):.0f} ms after loading, over {PICTURES_DRAWN_WITHIN_MS} ms")
    page_count = len(pages_of(check))
    far = [page_count * i // 6 for i in range(1, 6)]
    painted = [driver.execute_async_script(SCROLL_AND_TIME, p) for p in far]
    if not failures.check(None not in painted, f"pages {far} painted {painted} ms after coming into view"):
        return
    print(f"{case.name}: pages {', '.join(map(hex_of, far))} painted "
          f"{', '.join(f'{ms:.0f}' for ms in painted)} ms after being scrolled into view")
    failures.check(statistics.median(painted) <= PAGE_PAINTED_WITHIN_MS,
                   f"a page painted a median {statistics.median(painted):.0f} ms after coming into view, over "
                   f"{PAGE_PAINTED_WITHIN_MS} ms")
    largest = max(groups_of(check.head).values(), key=len)
    took = [click_tile(driver, check, largest[-1]) for _ in range(3)]
    print(f"{case.name}: a group of {len(largest)} highlighted {', '.join(f'{ms:.1f}' for ms in took)} ms "
          f"after the click")
    failures.check(statistics.median(took) <= PICTURES_HIGHLIGHTED_WITHIN_MS,
                   f"highlighted a median {statistics.median(took):.0f} ms after the click, over "
                   f"{PICTURES_HIGHLIGHTED_WITHIN_MS} ms")
    check.chosen = set(largest)
    first_page = check.first // 256
    seen = sorted({first_page + p for p in far} | {(check.first + largest[-1]) // 256})
    differences = all_pages_differences(driver, check, seen)
    failures.check(not differences, f"the pages differ from the tiles' pictures in {len(differences)} places: "
                                    f"{summarised(differences)}")


def check_pictures_case(driver, tool, case, screenshots, wine=None):
    """A case with --vram and --cgram, with the page of the tool built here
    or, with `wine`, of the Windows build."""
    failures = Failures(case.name + (" (Windows build)" if wine else ""))
    folder = tempfile.mkdtemp(prefix="tilesift-browser-")
    try:
        arguments = write_picture_inputs(case, folder)
        ran = subprocess.run((wine.command() if wine else [tool]) + arguments, cwd=folder,
                             env=wine.env if wine else None, stdin=subprocess.DEVNULL, capture_output=True,
                             timeout=300)
        if not failures.check(ran.returncode == 0 and b"  Page map created." in ran.stdout,
                              f"the tool ended with {ran.returncode}: {ran.stdout!r} {ran.stderr!r}"):
            return failures.messages
        page_path = os.path.join(folder, case.file_name[:-3] + "html")
        count = len(case.tiles.map16) // 8
        size = os.path.getsize(page_path)
        failures.check(size <= FILE_BYTES_PER_TILE * count + FILE_BYTES_BEYOND_WITH_PICTURES,
                       f"the page map has {size} bytes for {count} tiles")
        drawn_ms = load(driver, page_path, 3 if case.by_hand else 1)
        check = PictureCheck(case.tiles, case.dumps, heads_of(case.tiles), case.first_number)
        if case.by_hand:
            print(f"{case.name}: page map of {size} bytes, {size / count:.2f} bytes a tile")
            check_pictures_timed(driver, check, case, failures, drawn_ms)
        else:
            failures.check(min(drawn_ms) <= SLOWEST_DRAWN_MS, f"drawn only {min(drawn_ms):.0f} ms after loading, "
                                                              f"over {SLOWEST_DRAWN_MS} ms")
            check_pictures_everyday(driver, check, case, failures)
        errors = [entry for entry in driver.get_log("browser") if entry["level"] in ("SEVERE", "WARNING")]
        failures.check(not errors, f"the console logged {errors}")
        save_screenshot(driver, screenshots, case, "-windows" if wine else "")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return failures.messages


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True, help="the built tilesift")
    parser.add_argument("--screenshots", required=True, help="where each case's screenshot goes")
    parser.add_argument("--time-runs", type=int, default=21,
                        help="runs of the tool timed each way for the run-time budget (0: none)")
    parser.add_argument("--only", help="run only the case of this name (the only way to run a case timed by hand)")
    parser.add_argument("--windows-tool", help="run the cases with pictures that name the Windows build with its "
                                               "page instead, this tilesift.exe under Wine")
    arguments = parser.parse_args()

    wine = None
    if arguments.windows_tool:
        if not os.path.isfile(arguments.windows_tool):
            print(f"{arguments.windows_tool} is missing: build it first with `cmake --workflow --preset windows`")
            return 1
        if not shutil.which("wine"):
            print("no Wine to run the Windows build with (Debian: apt-get install wine wine64)")
            return 1
    driver, profile = start_browser()
    messages = []
    try:
        if arguments.windows_tool:
            wine = Wine(os.path.abspath(arguments.windows_tool))
        for case in CASES:
            if arguments.only and case.name != arguments.only:
                continue
            if (case.by_hand and not arguments.only) or (wine and not case.windows):
                continue
            tool = os.path.abspath(arguments.tool)
            if case.dumps:
                found = check_pictures_case(driver, tool, case, arguments.screenshots, wine)
            else:
                found = check_case(driver, tool, case, arguments.screenshots, arguments.time_runs)
            print(f"{'FAILED' if found else 'passed'}: {case.name}")
            messages += found
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
        if wine:
            wine.close()
    for message in messages:
        print(message)
    return 1 if messages else 0

if __name__ == "__main__":
    sys.exit(main())
