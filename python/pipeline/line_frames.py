"""A tilted line seen level: the page around its glyph quadrilateral turned straight, and the way
back, so that work done on level lines (finding glyphs against the ground) holds along its angle."""

import cv2
import numpy as np

# Lines turned less than this (degrees) are taken as upright: their boxes hug them well enough.
MIN_TILT = 4.0
# How far a quadrilateral's corners may stand outside its line's box (a share of the box's shorter side:
# a turned rectangle about glyphs reaches past their upright bounds at its corners) and outside the page
# (a share of the page's larger side).
QUAD_SLACK = 0.5
QUAD_PAGE_SLACK = 0.1


def tilt(quad):
    """Degrees the quadrilateral's top edge turns from horizontal."""
    (x0, y0), (x1, y1) = quad[0], quad[1]
    return float(np.degrees(np.arctan2(y1 - y0, x1 - x0)))


def glyph_quad(line, shape):
    """The line's glyph quadrilateral as four corners lying about its box and the page of `shape`, or
    None: a record written before quadrilaterals were kept, or one whose corners cannot be its glyphs'."""
    try:
        corners = np.array(line.get("quad") or (), np.float64)
    except (TypeError, ValueError):
        return None
    if corners.shape != (4, 2) or not np.isfinite(corners).all():
        return None
    x0, y0, x1, y1 = line["box"]
    height, width = shape[:2]
    box_slack = max(2.0, QUAD_SLACK * min(x1 - x0, y1 - y0))
    page_slack = QUAD_PAGE_SLACK * max(height, width)
    xs, ys = corners[:, 0], corners[:, 1]
    within_box = (xs.min() >= x0 - box_slack and xs.max() <= x1 + box_slack
                  and ys.min() >= y0 - box_slack and ys.max() <= y1 + box_slack)
    within_page = (xs.min() >= -page_slack and xs.max() <= width + page_slack
                   and ys.min() >= -page_slack and ys.max() <= height + page_slack)
    return corners.astype(np.float32) if within_box and within_page else None


def is_tilted(quad):
    return quad is not None and MIN_TILT <= abs(tilt(quad)) <= 90 - MIN_TILT


def grown_quad(quad, reach):
    """The quadrilateral (corners clockwise from the top left) grown outwards by `reach` on every side."""
    corners = np.float32(quad)
    along = corners[1] - corners[0]
    across = corners[3] - corners[0]
    along = along / max(1e-6, float(np.linalg.norm(along)))
    across = across / max(1e-6, float(np.linalg.norm(across)))
    signs = np.float32([[-1, -1], [1, -1], [1, 1], [-1, 1]])
    return (corners + reach * (signs[:, :1] * along + signs[:, 1:] * across)).astype(np.float32)


class LevelFrame:
    """The page about a quadrilateral grown by `reach` on every side, turned level. `box` is the
    quadrilateral's own place in the level picture."""

    def __init__(self, rgb, quad, reach):
        corners = np.float32(quad)
        length = float(np.linalg.norm(corners[1] - corners[0]))
        depth = float(np.linalg.norm(corners[3] - corners[0]))
        grown = grown_quad(corners, reach)
        self.size = (int(round(length + 2 * reach)), int(round(depth + 2 * reach)))
        width, height = self.size
        level = np.float32([[0, 0], [width, 0], [width, height], [0, height]])
        self._to_level = cv2.getPerspectiveTransform(grown.astype(np.float32), level)
        self._page_shape = rgb.shape[:2]
        self.picture = cv2.warpPerspective(rgb, self._to_level, self.size, flags=cv2.INTER_LINEAR,
                                           borderMode=cv2.BORDER_REPLICATE)
        reach = int(round(reach))
        self.box = (reach, reach, width - reach, height - reach)
        # The page area the frame covers, where its mask is put back.
        xs, ys = grown[:, 0], grown[:, 1]
        page_height, page_width = self._page_shape
        self._area = (max(0, int(np.floor(xs.min())) - 1), max(0, int(np.floor(ys.min())) - 1),
                      min(page_width, int(np.ceil(xs.max())) + 1), min(page_height, int(np.ceil(ys.max())) + 1))

    def level_mask(self, mask):
        """The page mask as seen in the frame."""
        return cv2.warpPerspective(mask, self._to_level, self.size, flags=cv2.INTER_NEAREST,
                                   borderMode=cv2.BORDER_CONSTANT, borderValue=0)

    def add_to_page(self, mask, level):
        """Marks the pixels set in the level mask on the page mask."""
        x0, y0, x1, y1 = self._area
        if x1 <= x0 or y1 <= y0 or not level.any():
            return
        shift = np.float64([[1, 0, -x0], [0, 1, -y0], [0, 0, 1]])
        back = shift @ np.linalg.inv(self._to_level)
        page = cv2.warpPerspective(level, back, (x1 - x0, y1 - y0), flags=cv2.INTER_LINEAR,
                                   borderMode=cv2.BORDER_CONSTANT, borderValue=0)
        # Any partly covered pixel goes: an edge pixel left is a grey fringe.
        mask[y0:y1, x0:x1][page > 0] = 255
