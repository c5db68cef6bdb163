#!/usr/bin/env python3
"""Draws the program's icons and the package's updater icon.

Usage: gen_icons.py [OUTROOT]   (default: the repository root)

Writes, below OUTROOT:
  src/ui/resources/icons/app.ico           64x64, application icon
  src/ui/resources/icons/battery_low.ico   48x48
  src/ui/resources/icons/battery_half.ico  48x48
  src/ui/resources/icons/battery_full.ico  48x48
  src/ui/resources/icons/memory_card.ico   48x48
  data/Data/FW/Quorvel KX-310/exe.ico      64x64, icon of built updaters
Each file holds exactly one 32-bit image.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from icofile import encode_ico  # noqa: E402
from raster import (Canvas, Circle, Polygon, RoundRect, rgb,  # noqa: E402
                    vertical_gradient)

BRAND_BLUE_LIGHT = rgb("#3A86E8")
BRAND_BLUE_DARK = rgb("#1747A6")
SLOT = rgb("#0B2A63")
PAPER = rgb("#FFFFFF")
PAPER_EDGE = rgb("#9AA5B4")
INK = rgb("#B8C2CF")
OUTLINE = rgb("#39414D")
WELL = rgb("#EEF1F4")

ICON_DIR = os.path.join("src", "ui", "resources", "icons")
MODEL_DIR = os.path.join("data", "Data", "FW", "Quorvel KX-310")


def draw_scanner(canvas, badge_light, badge_dark):
    """A slim portable sheet-fed scanner with a sheet passing through it
    (blank going in at the top, scanned part coming out below), and a
    round badge carrying a download arrow."""
    # The sheet, drawn first so the scanner body hides its middle.
    canvas.fill(RoundRect(16, 3, 48, 60, 2), PAPER_EDGE)
    canvas.fill(RoundRect(17, 4, 47, 59, 1.5), PAPER)
    for y in (9, 14, 19):
        right = 41 if y != 19 else 34
        canvas.fill(RoundRect(22, y, right, y + 2.4, 1.2), INK)
    # The part already scanned carries a pale tint of the scan light.
    canvas.fill(RoundRect(17, 38, 47, 59, 1.5), rgb("#DCEBFF"))
    for y in (44, 49, 54):
        canvas.fill(RoundRect(22, y, 41, y + 2.4, 1.2), rgb("#9DB9DE"))

    # Scanner body: a long bar with a soft top-to-bottom shade.
    canvas.fill(RoundRect(2, 24, 62, 41, 6),
                vertical_gradient(BRAND_BLUE_LIGHT, BRAND_BLUE_DARK, 24, 41))
    canvas.fill(RoundRect(5, 25.5, 59, 28.5, 1.5), rgb("#FFFFFF", 0.28))
    canvas.fill(RoundRect(12, 26, 52, 29, 1.5), SLOT)
    canvas.fill(RoundRect(17, 26, 47, 27.4), PAPER)
    # Scan light along the bar and a status light.
    canvas.fill(RoundRect(12, 33.5, 44, 35.5, 1), rgb("#8FE3FF"))
    canvas.fill(Circle(7.5, 34.5, 2.2), rgb("#7CFC9A"))

    # Update badge: white ring, coloured disc, white download arrow.
    cx, cy = 48.5, 49.5
    canvas.fill(Circle(cx, cy, 14), rgb("#FFFFFF"))
    canvas.fill(Circle(cx, cy, 12.2),
                vertical_gradient(badge_light, badge_dark, cy - 12, cy + 12))
    canvas.fill(RoundRect(cx - 2.6, cy - 8.5, cx + 2.6, cy + 2, 1), PAPER)
    canvas.fill(Polygon([(cx - 7.5, cy), (cx + 7.5, cy), (cx, cy + 8)]), PAPER)


def draw_app():
    canvas = Canvas(64, 64)
    draw_scanner(canvas, rgb("#34C759"), rgb("#1E8E3E"))
    return canvas


def draw_updater():
    """The built updater's icon: the same scanner with an amber badge, so
    a package file is told apart from the bare tool in a folder view."""
    canvas = Canvas(64, 64)
    draw_scanner(canvas, rgb("#FFB340"), rgb("#E07B00"))
    return canvas


def draw_battery(fill_fraction, light, dark):
    canvas = Canvas(48, 48)
    # Terminal nub, then the outlined case with a pale well.
    canvas.fill(RoundRect(39, 18.5, 45, 29.5, 2), OUTLINE)
    canvas.fill(RoundRect(2.5, 12.5, 41, 35.5, 4.5), OUTLINE)
    canvas.fill(RoundRect(5.5, 15.5, 38, 32.5, 2.2), WELL)
    # Charge bar inside the well, leaving a small gap to the case.
    left, right = 7.5, 36
    bar_right = left + (right - left) * fill_fraction
    canvas.fill(RoundRect(left, 17.5, bar_right, 30.5, 1.5),
                vertical_gradient(light, dark, 17.5, 30.5))
    canvas.fill(RoundRect(left + 1, 18.5, bar_right - 1, 21, 1.2),
                rgb("#FFFFFF", 0.35))
    return canvas


def draw_memory_card():
    canvas = Canvas(48, 48)
    corner_cut = Polygon([(29, 2), (40, 2), (40, 13)])
    lock_notch = RoundRect(8, 18, 12.5, 25, 1)
    card = RoundRect(10, 3, 38, 45, 3) - corner_cut - lock_notch
    canvas.fill(card, vertical_gradient(rgb("#3B4F72"), rgb("#1C2940"), 3, 45))
    # Gold contacts along the top edge.
    for i in range(5):
        x = 13.5 + i * 3.4
        canvas.fill(RoundRect(x, 6, x + 2.3, 13, 0.6),
                    vertical_gradient(rgb("#F6D365"), rgb("#C9962B"), 6, 13))
    # Label with two text stripes.
    canvas.fill(RoundRect(14, 22, 34, 40, 2), rgb("#F4F6FA"))
    canvas.fill(RoundRect(17, 26, 31, 29, 1.5), rgb("#2F6FD6"))
    canvas.fill(RoundRect(17, 32.5, 27, 35, 1.25), rgb("#9AA9BF"))
    return canvas


ICONS = [
    (os.path.join(ICON_DIR, "app.ico"), draw_app),
    (os.path.join(ICON_DIR, "battery_low.ico"),
     lambda: draw_battery(0.22, rgb("#FF6B6B"), rgb("#D62828"))),
    (os.path.join(ICON_DIR, "battery_half.ico"),
     lambda: draw_battery(0.5, rgb("#5FD068"), rgb("#23963A"))),
    (os.path.join(ICON_DIR, "battery_full.ico"),
     lambda: draw_battery(1.0, rgb("#5FD068"), rgb("#23963A"))),
    (os.path.join(ICON_DIR, "memory_card.ico"), draw_memory_card),
    (os.path.join(MODEL_DIR, "exe.ico"), draw_updater),
]


def main(argv):
    out_root = argv[1] if len(argv) > 1 else os.path.dirname(
        os.path.dirname(os.path.abspath(__file__)))
    for relative, draw in ICONS:
        canvas = draw()
        path = os.path.join(out_root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(encode_ico(canvas.w, canvas.h, canvas.to_bgra_rows()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
