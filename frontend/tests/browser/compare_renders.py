"""Compares two renders of one page: mean absolute pixel difference (percent of full scale, RGBA) and,
for each text box given, how far the ink of the second render sits from the first's (left, top).

Usage: compare_renders.py FIRST.png SECOND.png BOXES.json   (BOXES: [[name, x, y, width, height], ...])
"""
import json
import sys

import numpy as np
from PIL import Image

MARGIN = 24
INK = 60


def ink_box(pixels, region):
    x0, y0, x1, y1 = region
    patch = pixels[y0:y1, x0:x1, :3].astype(int)
    # The ink is what differs from the patch's corner colour (texts sit on plain ground).
    ground = patch[0, 0]
    ys, xs = np.nonzero(np.abs(patch - ground).sum(axis=2) > INK)
    if len(xs) == 0:
        return None
    return x0 + int(xs.min()), y0 + int(ys.min())


def main():
    first = np.asarray(Image.open(sys.argv[1]).convert("RGBA"))
    second = np.asarray(Image.open(sys.argv[2]).convert("RGBA"))
    assert first.shape == second.shape, f"sizes differ: {first.shape} {second.shape}"
    mean = float(np.abs(first.astype(int) - second.astype(int)).mean()) / 255 * 100
    height, width = first.shape[:2]
    offsets = {}
    for name, x, y, w, h in json.load(open(sys.argv[3], encoding="utf-8")):
        region = (max(0, int(x) - MARGIN), max(0, int(y) - MARGIN), min(width, int(x + w) + MARGIN), min(height, int(y + h) + MARGIN))
        a, b = ink_box(first, region), ink_box(second, region)
        offsets[name] = None if a is None or b is None else [b[0] - a[0], b[1] - a[1]]
    print(json.dumps({"meanPercent": round(mean, 3), "offsets": offsets}))


if __name__ == "__main__":
    main()
