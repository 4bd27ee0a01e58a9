"""The mask of the text to remove: the glyphs themselves, grown a little, never whole boxes
unless the background is too busy to tell glyphs from it."""

import cv2
import numpy as np

from .glyphs import RegionContrast

# Above this residual the ring around a line is texture, not a plain or graded background.
BUSY_BACKGROUND_NOISE = 45.0


def glyph_mask(rgb, blocks):
    """A uint8 mask (255 = remove) covering the glyphs of every recognised line."""
    height, width = rgb.shape[:2]
    mask = np.zeros((height, width), np.uint8)
    for block in blocks:
        size = max(4, int(block.get("lineSize") or 16))
        for line in block.get("lines") or [{"box": block["box"]}]:
            _add_line(rgb, mask, line["box"], size)
    return mask


def _add_line(rgb, mask, box, size):
    margin = max(2, int(size * 0.2))
    x0, y0, x1, y1 = box
    region = RegionContrast(rgb, (x0 - margin, y0 - margin, x1 + margin, y1 + margin), pad=max(4, size // 3))
    ox, oy = region.offset
    inner = np.zeros(region.distance.shape, bool)
    inner[max(0, y0 - margin - oy):max(0, y1 + margin - oy), max(0, x0 - margin - ox):max(0, x1 + margin - ox)] = True
    if region.noise > BUSY_BACKGROUND_NOISE:
        glyphs = inner
    else:
        glyphs = _without_crossing_strokes(region.glyphs(max(16.0, 2.5 * region.noise)) & inner, inner)
        # Strokes grow by a few pixels to take their anti-aliased edges and thin outlines along.
        radius = max(1, int(round(size * 0.03)))
        kernel = cv2.getStructuringElement(cv2.MORPH_ELLIPSE, (2 * radius + 1, 2 * radius + 1))
        glyphs = cv2.dilate(glyphs.astype(np.uint8), kernel).astype(bool)
    view = mask[oy:oy + glyphs.shape[0], ox:ox + glyphs.shape[1]]
    view[glyphs] = 255


def _without_crossing_strokes(glyphs, inner):
    """Strokes that run right across the line's area (a balloon outline, a panel border) are
    part of the picture, not of the text."""
    rows, columns = np.nonzero(inner)
    if rows.size == 0:
        return glyphs
    top, bottom, left, right = rows.min(), rows.max(), columns.min(), columns.max()
    count, labels, stats, _ = cv2.connectedComponentsWithStats(glyphs.astype(np.uint8), connectivity=8)
    for index in range(1, count):
        x, y, w, h = stats[index][:4]
        if (y <= top and y + h - 1 >= bottom) or (x <= left and x + w - 1 >= right):
            glyphs[labels == index] = False
    return glyphs

