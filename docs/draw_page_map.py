#!/usr/bin/env python3
"""Draws docs/page-map.png, the README's picture of a page map, from tiles
made up here (no game data): four pages of tiles numbered from 0x200 as
Lunar Magic numbers them, in which page 5 is mostly a copy of page 2 and a
blank tile and a few others recur. Runs the built tool with --page-map on
them and takes a screenshot of the page in headless Chromium, one group
chosen. Needs Debian's chromium, chromium-driver and python3-selenium.

    /usr/bin/python3 docs/draw_page_map.py build/release/tilesift docs/page-map.png
"""

import os
import random
import shutil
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


def main(tool, picture):
    folder = tempfile.mkdtemp(prefix="tilesift-picture-")
    profile = tempfile.mkdtemp(prefix="tilesift-chromium-")
    try:
        with open(os.path.join(folder, "level 105.bin"), "wb") as file:
            file.write(tiles())
        subprocess.run([os.path.abspath(tool), "--no-pause", "--page-map", "--first-tile", "0x200", "level 105.bin"],
                       cwd=folder, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                         "--disable-background-networking", "--disable-component-update", "--disable-sync",
                         "--window-size=1400,1180", "--hide-scrollbars", f"--user-data-dir={profile}"):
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
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
