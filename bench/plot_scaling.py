#!/usr/bin/env python3
"""Draws the figures of bench/scaling.py as an SVG plot.

    bench/plot_scaling.py CSV SVG

Time per tile (median wall time of a whole run divided by the tile count)
against the tile count, both axes logarithmic, one line per program: solid
for the files with duplicates, dashed for the files without. Uses the
standard library only.
"""

import csv
import math
import sys

WIDTH, HEIGHT = 720, 480
LEFT, RIGHT, TOP, BOTTOM = 80, 190, 50, 60
COLOURS = {"tilesift": "#1f77b4", "before": "#9467bd", "floor": "#2ca02c", "pairwise": "#d62728", "cat": "#7f7f7f"}
LABELS = {"tilesift": "tilesift", "before": "tilesift before", "floor": "floor", "pairwise": "pairwise search",
          "cat": "cat"}


def read_series(path):
    """{(program, duplicate percent): [(tiles, ns per tile)]}, by tile count."""
    series = {}
    with open(path, newline="") as lines:
        for row in csv.DictReader(lines):
            key = (row["program"], int(row["duplicate_percent"]))
            series.setdefault(key, []).append((int(row["tiles"]), float(row["ns_per_tile"])))
    return {key: sorted(points) for key, points in series.items()}


def decades(low, high):
    return range(math.floor(math.log10(low)), math.ceil(math.log10(high)) + 1)


def superscript_label(exponent, base=10):
    return f"{base}<tspan dy='-7' font-size='10'>{exponent}</tspan>"


def draw(series):
    tiles = [t for points in series.values() for t, _ in points]
    times = [ns for points in series.values() for _, ns in points]
    x_low, x_high = math.log2(min(tiles)), math.log2(max(tiles))
    y_decades = decades(min(times), max(times))
    y_low, y_high = y_decades[0], y_decades[-1]
    plot_width, plot_height = WIDTH - LEFT - RIGHT, HEIGHT - TOP - BOTTOM

    def x(count):
        return LEFT + (math.log2(count) - x_low) / (x_high - x_low) * plot_width

    def y(ns):
        return TOP + (y_high - math.log10(ns)) / (y_high - y_low) * plot_height

    out = [f"<svg xmlns='http://www.w3.org/2000/svg' width='{WIDTH}' height='{HEIGHT}' "
           f"font-family='sans-serif' font-size='12'>",
           f"<rect width='{WIDTH}' height='{HEIGHT}' fill='white'/>",
           f"<text x='{LEFT + plot_width / 2}' y='24' text-anchor='middle' font-size='15'>"
           "Whole runs: time per tile against file size</text>"]
    for exponent in y_decades:
        py = y(10 ** exponent)
        out.append(f"<line x1='{LEFT}' y1='{py:.1f}' x2='{LEFT + plot_width}' y2='{py:.1f}' stroke='#ddd'/>")
        out.append(f"<text x='{LEFT - 8}' y='{py + 4:.1f}' text-anchor='end'>{superscript_label(exponent)}</text>")
    for log2 in range(math.ceil(x_low), math.floor(x_high) + 1):
        px = x(2 ** log2)
        out.append(f"<line x1='{px:.1f}' y1='{TOP}' x2='{px:.1f}' y2='{TOP + plot_height}' stroke='#eee'/>")
        if (log2 % 2 == 0 and log2 + 1 != x_high) or log2 == x_high:
            out.append(f"<text x='{px:.1f}' y='{TOP + plot_height + 18}' text-anchor='middle'>"
                       f"{superscript_label(log2, 2)}</text>")
    out.append(f"<rect x='{LEFT}' y='{TOP}' width='{plot_width}' height='{plot_height}' fill='none' stroke='black'/>")
    out.append(f"<text x='{LEFT + plot_width / 2}' y='{HEIGHT - 15}' text-anchor='middle'>tiles in the file</text>")
    out.append(f"<text transform='translate(22 {TOP + plot_height / 2}) rotate(-90)' text-anchor='middle'>"
               "nanoseconds per tile</text>")

    legend_y = TOP + 10
    for (program, percent), points in sorted(series.items(), key=lambda item: (list(COLOURS).index(item[0][0]),
                                                                                -item[0][1])):
        dash = "" if percent > 0 else " stroke-dasharray='6 4'"
        colour = COLOURS.get(program, "black")
        path = " ".join(f"{x(t):.1f},{y(ns):.1f}" for t, ns in points)
        out.append(f"<polyline points='{path}' fill='none' stroke='{colour}' stroke-width='2'{dash}/>")
        for t, ns in points:
            out.append(f"<circle cx='{x(t):.1f}' cy='{y(ns):.1f}' r='3' fill='{colour}'/>")
        legend_x = LEFT + plot_width + 15
        out.append(f"<line x1='{legend_x}' y1='{legend_y}' x2='{legend_x + 28}' y2='{legend_y}' stroke='{colour}' "
                   f"stroke-width='2'{dash}/>")
        what = f"{percent} % duplicates" if percent > 0 else "no duplicates"
        out.append(f"<text x='{legend_x + 34}' y='{legend_y + 4}'>{LABELS.get(program, program)}</text>")
        out.append(f"<text x='{legend_x + 34}' y='{legend_y + 18}' fill='#555' font-size='11'>{what}</text>")
        legend_y += 40
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: plot_scaling.py CSV SVG")
    series = read_series(sys.argv[1])
    if not series:
        sys.exit(f"plot_scaling.py: no figures in {sys.argv[1]}")
    with open(sys.argv[2], "w") as out:
        out.write(draw(series))


if __name__ == "__main__":
    main()
