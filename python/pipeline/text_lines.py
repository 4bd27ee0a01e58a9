"""Finding lines of text by the shapes of their letters, where layout analysis gives up
(text amid busy artwork)."""

import cv2
import numpy as np

from .disjoint_sets import DisjointSets


def _letter_like(width, height, area):
    """Letters are compact; hatching, panel borders and long strokes are not."""
    if height < 6 or width < 2 or height > 400 or width > 400:
        return False
    return area >= 0.12 * width * height and max(width, height) <= 6 * min(width, height)


def component_lines(text, box):
    """Boxes (page coordinates) and letter sizes of horizontal lines of letter-like shapes in a box."""
    x0, y0, x1, y1 = (int(v) for v in box)
    crop = np.ascontiguousarray(text[max(0, y0):max(0, y1), max(0, x0):max(0, x1)]).astype(np.uint8)
    if crop.size == 0:
        return []
    count, _, stats, _ = cv2.connectedComponentsWithStats(crop, connectivity=8)
    shapes = [tuple(int(v) for v in stats[i][:5]) for i in range(1, count) if _letter_like(*stats[i][2:5])]
    shapes.sort()
    sets = DisjointSets(len(shapes))
    for i, (ax, ay, aw, ah, _) in enumerate(shapes):
        for j in range(i + 1, len(shapes)):
            bx, by, bw, bh, _ = shapes[j]
            taller = max(ah, bh)
            if bx - (ax + aw) > 0.8 * taller:
                break  # sorted by x: every later shape is farther still
            overlap = min(ay + ah, by + bh) - max(ay, by)
            if overlap >= 0.5 * min(ah, bh) and min(ah, bh) * 8 >= taller:
                sets.join(i, j)
    lines = []
    for members in sets.groups(shapes):
        heights = sorted(h for _, _, _, h, _ in members)
        size = heights[len(heights) * 3 // 4]
        if len(members) < 2 and size < 12:
            continue
        left = min(x for x, _, _, _, _ in members)
        top = min(y for _, y, _, _, _ in members)
        right = max(x + w for x, _, w, _, _ in members)
        bottom = max(y + h for _, y, _, h, _ in members)
        lines.append(((left + x0, top + y0, right + x0, bottom + y0), size))
    return lines
