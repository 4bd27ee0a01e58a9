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
        glyphs = region.glyphs(max(16.0, 2.5 * region.noise)) & inner
        # Strokes grow by a few pixels to take their anti-aliased edges and thin outlines along.
        radius = max(1, int(round(size * 0.03)))
        kernel = cv2.getStructuringElement(cv2.MORPH_ELLIPSE, (2 * radius + 1, 2 * radius + 1))
        glyphs = cv2.dilate(glyphs.astype(np.uint8), kernel).astype(bool)
    view = mask[oy:oy + glyphs.shape[0], ox:ox + glyphs.shape[1]]
    view[glyphs] = 255
