"""Compares two renders of one page: mean absolute pixel difference (percent of full scale, RGBA) and,
for each text box given, how far the ink of the second render sits from the first's (left, top) and how
many pixels of the second's ink, moved back by that offset, lie further than STRAY px from any of the
first's (stray ink: spikes, lost outlines, other line breaks).

Usage: compare_renders.py FIRST.png SECOND.png BOXES.json   (BOXES: [[name, x, y, width, height], ...])
"""
import json
import sys

import numpy as np
from PIL import Image

MARGIN = 24
INK = 60
STRAY = 3


def ink(pixels, region):
    x0, y0, x1, y1 = region
    patch = pixels[y0:y1, x0:x1, :3].astype(int)
    # The ink is what differs from the patch's corner colour (texts sit on plain ground).
    return np.abs(patch - patch[0, 0]).sum(axis=2) > INK


def stray_pixels(first, second, offset):
    """Ink of second, shifted back by offset, further than STRAY px from the first's ink."""
    dx, dy = offset
    moved = np.zeros_like(second)
    h, w = second.shape
    moved[max(0, -dy):h - max(0, dy), max(0, -dx):w - max(0, dx)] = second[max(0, dy):h - max(0, -dy), max(0, dx):w - max(0, -dx)]
    grown = first.copy()
    for sy in range(-STRAY, STRAY + 1):
        for sx in range(-STRAY, STRAY + 1):
            grown |= np.roll(np.roll(first, sy, axis=0), sx, axis=1)
    return int((moved & ~grown).sum())


def main():
    first = np.asarray(Image.open(sys.argv[1]).convert("RGBA"))
    second = np.asarray(Image.open(sys.argv[2]).convert("RGBA"))
    assert first.shape == second.shape, f"sizes differ: {first.shape} {second.shape}"
    mean = float(np.abs(first.astype(int) - second.astype(int)).mean()) / 255 * 100
    height, width = first.shape[:2]
    offsets, stray = {}, {}
    for name, x, y, w, h in json.load(open(sys.argv[3], encoding="utf-8")):
        region = (max(0, int(x) - MARGIN), max(0, int(y) - MARGIN), min(width, int(x + w) + MARGIN), min(height, int(y + h) + MARGIN))
        a, b = ink(first, region), ink(second, region)
        if not a.any() or not b.any():
            offsets[name] = None
            continue
        (ay, ax), (by, bx) = [[int(v.min()) for v in np.nonzero(m)] for m in (a, b)]
        offsets[name] = [bx - ax, by - ay]
        stray[name] = stray_pixels(a, b, offsets[name])
    print(json.dumps({"meanPercent": round(mean, 3), "offsets": offsets, "stray": stray}))


if __name__ == "__main__":
    main()
