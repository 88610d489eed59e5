#!/usr/bin/env python3
"""Draws docs/page-map.png, the README's picture of a page map, from tiles
made up here (no game data): four pages of tiles numbered from 0x200 as
Lunar Magic numbers them, in which page 5 is mostly a copy of page 2 and a
blank tile and a few others recur. Runs the built tool with --page-map on
them and takes a screenshot of the page in headless Chromium, one group
chosen. Needs Debian's chromium, chromium-driver and python3-selenium.

With --pictures it draws docs/page-map-pictures.png instead, the page map
with pictures: two pages of tiles built from 8 x 8 tiles and colours drawn
here by simple rules (bricks, rings, stripes, a ramp), given to the tool as
its video memory and colours with --vram and --cgram.

    /usr/bin/python3 docs/draw_page_map.py build/release/tilesift docs/page-map.png
    /usr/bin/python3 docs/draw_page_map.py --pictures build/release/tilesift docs/page-map-pictures.png
"""

import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By


def tiles():
    rng = random.Random(0x5EED)
    fresh = lambda: rng.getrandbits(64).to_bytes(8, "little")
    blank = fresh()
    page2 = [fresh() for _ in range(256)]
    for cell in range(0xE0, 0x100):
        page2[cell] = blank
    page3 = [fresh() if rng.random() < 0.8 else page2[rng.randrange(0xE0)] for _ in range(256)]
    page4 = [fresh() if rng.random() < 0.9 else blank for _ in range(256)]
    page5 = [tile if rng.random() < 0.85 else fresh() for tile in page2]
    return b"".join(page2 + page3 + page4 + page5)


# The 8 x 8 tiles of the video memory, each a rule giving pixel (x, y) its
# value, 0 (transparent) to 15.
PATTERNS = [
    lambda x, y: 0,  # blank
    lambda x, y: 1 if y in (3, 7) or x == (0 if y < 4 else 4) else 2 + (x + y) % 2,  # bricks
    lambda x, y: (4 if 7 <= (2 * x - 7) ** 2 + (2 * y - 7) ** 2 <= 40 else 5 if (2 * x - 7) ** 2 + (2 * y - 7) ** 2 < 7
                  else 0),  # a ring
    lambda x, y: 6 if (x + y) % 4 < 2 else 7,  # stripes
    lambda x, y: 8 + y,  # a ramp, top to bottom
    lambda x, y: 9 if y < 2 else 3 if y < 3 else 0,  # a ledge's top
    lambda x, y: 10 if x in (3, 4) or y in (3, 4) else 0,  # a plus
    lambda x, y: 11 if x == 0 or y == 0 else 12 if x == 7 or y == 7 else 13,  # a raised block
]

# Eight palette rows of 16 colours, red, green and blue 0-31 each: a
# ramp of one hue a row, so that a tile's palette row shows in its colour.
HUES = [(31, 12, 6), (8, 24, 6), (6, 14, 31), (30, 26, 4), (22, 8, 28), (4, 26, 26), (20, 20, 20), (31, 16, 22)]


def planar(pattern):
    """An 8 x 8 tile's 32 bytes: row y's bit planes 0 and 1 in bytes 2y and
    2y + 1, planes 2 and 3 in bytes 16 + 2y and 17 + 2y, bit 7 the leftmost
    pixel."""
    tile = bytearray(32)
    for y in range(8):
        for x in range(8):
            value = pattern(x, y)
            for plane, offset in enumerate((0, 1, 16, 17)):
                tile[offset + 2 * y] |= (value >> plane & 1) << (7 - x)
    return bytes(tile)


def dumps():
    """The video memory (65,536 bytes: PATTERNS from 8 x 8 tile 0) and the
    256 colours (BGR555, little-endian)."""
    video = b"".join(planar(pattern) for pattern in PATTERNS)
    colours = []
    for r, g, b in HUES + HUES:
        for i in range(16):
            shade = 0.35 + 0.65 * (15 - i) / 15
            colours.append(round(b * shade) << 10 | round(g * shade) << 5 | round(r * shade))
    return video.ljust(65536, b"\0"), struct.pack("<256H", *colours)


def picture_tiles():
    """Two pages of 16 x 16 tiles, each four 8 x 8 tiles (top left, bottom
    left, top right, bottom right) of one pattern, flipped and in palette
    rows at random; page 3 repeats much of page 2, and blank tiles recur."""
    rng = random.Random(0x5EED)
    word = lambda tile8, row, flip_x, flip_y: flip_y << 15 | flip_x << 14 | row << 10 | tile8

    def fresh():
        pattern, row = rng.randrange(1, len(PATTERNS)), rng.randrange(8)
        flips = [(rng.getrandbits(1), rng.getrandbits(1)) for _ in range(4)]
        return struct.pack("<4H", *(word(pattern, row, x, y) for x, y in flips))
    blank = struct.pack("<4H", *(word(0, 0, 0, 0) for _ in range(4)))
    page2 = [fresh() for _ in range(256)]
    for cell in range(0xE0, 0x100):
        page2[cell] = blank
    page3 = [tile if rng.random() < 0.7 else fresh() for tile in page2]
    return b"".join(page2 + page3)


def main(tool, picture, pictures=False):
    folder = tempfile.mkdtemp(prefix="tilesift-picture-")
    profile = tempfile.mkdtemp(prefix="tilesift-chromium-")
    try:
        with open(os.path.join(folder, "level 105.bin"), "wb") as file:
            file.write(picture_tiles() if pictures else tiles())
        inputs = ["--page-map"]
        if pictures:
            video, colours = dumps()
            for name, content in (("vram.bin", video), ("cgram.bin", colours)):
                with open(os.path.join(folder, name), "wb") as file:
                    file.write(content)
            inputs = ["--vram", "vram.bin", "--cgram", "cgram.bin"]
        subprocess.run([os.path.abspath(tool), "--no-pause"] + inputs + ["--first-tile", "0x200", "level 105.bin"],
                       cwd=folder, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                         "--disable-background-networking", "--disable-component-update", "--disable-sync",
                         f"--window-size=1400,{1300 if pictures else 1180}", "--hide-scrollbars",
                         f"--user-data-dir={profile}"):
            options.add_argument(argument)
        driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        try:
            driver.get("file://" + os.path.join(folder, "level 105.html"))
            driver.execute_async_script(
                "const done = arguments[0]; const wait = () => document.documentElement.dataset.state === 'drawn'"
                " ? requestAnimationFrame(() => setTimeout(done)) : setTimeout(wait, 5); wait();")
            # Choose the group of the page's first tile, as a click on it would.
            driver.find_element(By.CSS_SELECTOR, "#grouplist button").click()
            driver.execute_script("window.scrollTo(0, 0)")
            driver.execute_async_script("requestAnimationFrame(() => setTimeout(arguments[0]))")
            driver.save_screenshot(picture)
        finally:
            driver.quit()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    pictures = sys.argv[1:2] == ["--pictures"]
    arguments = sys.argv[2:] if pictures else sys.argv[1:]
    if len(arguments) != 2:
        sys.exit(__doc__)
    main(*arguments, pictures)
