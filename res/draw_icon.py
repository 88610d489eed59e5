#!/usr/bin/env python3
"""Draws tilesift's icon, res/tilesift.ico: four tiles in a 2x2 grid, of
which the top left and the bottom right are equal, as the tool finds them.
Each size is drawn on its own pixel grid, so that the small ones stay sharp.

    python3 res/draw_icon.py [OUTPUT]      (default: tilesift.ico beside this script)

Only the standard library: the sizes up to 64 pixels are stored as
bitmaps, 256 as a PNG, as Windows expects them.
"""

import pathlib
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 256)

# Red, green, blue, alpha.
CLEAR = (0, 0, 0, 0)
OUTLINE = (32, 36, 48, 255)
# Each tile: its colour and the lighter one of its 4x4 pattern.
EQUAL = ((46, 160, 67, 255), (140, 220, 120, 255))
OTHERS = (((52, 101, 196, 255), (130, 175, 240, 255)), ((214, 120, 38, 255), (245, 190, 110, 255)))


def tile_pattern(cell_x, cell_y, kind):
    """Whether a cell of a tile's 4x4 pattern is light: the two equal tiles
    share one pattern, the other two have patterns of their own."""
    if kind == "equal":
        return (cell_x + cell_y) % 2 == 0
    if kind == "first":
        return cell_y < 2
    return cell_x in (1, 2) and cell_y in (1, 2)


def draw(size):
    """The icon as rows of (r, g, b, a), top row first."""
    pixels = [[CLEAR] * size for _ in range(size)]
    margin = max(1, size // 16)
    gap = max(1, size // 16)
    tile = (size - 2 * margin - gap) // 2
    outline = max(1, size // 32)
    tiles = (
        (0, 0, EQUAL, "equal"),
        (1, 0, OTHERS[0], "first"),
        (0, 1, OTHERS[1], "second"),
        (1, 1, EQUAL, "equal"),
    )
    for column, row, (dark, light), kind in tiles:
        left = margin + column * (tile + gap)
        top = margin + row * (tile + gap)
        for y in range(tile):
            for x in range(tile):
                edge = min(x, y, tile - 1 - x, tile - 1 - y) < outline
                if edge:
                    colour = OUTLINE
                else:
                    inner = tile - 2 * outline
                    cell_x = min(3, (x - outline) * 4 // inner)
                    cell_y = min(3, (y - outline) * 4 // inner)
                    colour = light if tile_pattern(cell_x, cell_y, kind) else dark
                pixels[top + y][left + x] = colour
    return pixels


def bitmap(pixels):
    """An icon image as a DIB: a BITMAPINFOHEADER of twice the height, the
    pixels bottom row first in blue, green, red, alpha, then an all-clear
    AND mask (the alpha channel decides)."""
    size = len(pixels)
    mask_row = ((size + 31) // 32) * 4
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, size * size * 4 + mask_row * size, 0, 0, 0, 0)
    body = bytearray()
    for row in reversed(pixels):
        for r, g, b, a in row:
            body += bytes((b, g, r, a))
    body += bytes(mask_row * size)
    return header + bytes(body)


def png(pixels):
    size = len(pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = bytearray()
    for row in pixels:
        raw += b"\0"  # no filter
        for pixel in row:
            raw += bytes(pixel)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


def icon():
    images = [png(draw(size)) if size == 256 else bitmap(draw(size)) for size in SIZES]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, image in zip(SIZES, images):
        side = 0 if size == 256 else size  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return directory + entries + b"".join(images)


def main():
    output = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).with_name("tilesift.ico")
    output.write_bytes(icon())


if __name__ == "__main__":
    main()
