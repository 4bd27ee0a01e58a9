"""Columns of vertical text inside one detected area.

The detector joins columns set close together (dense commentary, two-column balloons) and the
furigana beside them into one area, which no recogniser reads. The area's ink, seen from above,
falls into runs of columns: the wide runs are columns of text, a narrow run right of one is its
furigana."""

import cv2
import numpy as np

from .glyphs import RegionContrast

# Runs closer than this share of the widest run are one column (strokes of one character), unless
# together they are wider than a character (furigana set close beside its column).
JOIN_GAP = 0.08
# A run narrower than this share of the widest is furigana (or punctuation set aside).
RUBY_WIDTH = 0.62
# A column is at least this many times as tall as it is wide: its ink runs down the page.
MIN_TALL = 1.5
# Columns of one area have about one width.
MAX_WIDTH_SPREAD = 1.45
# Text set in a grid reads either way: columns stand further apart than the characters down them,
# lines further apart than the characters along them.
MIN_GAP_RATIO = 1.2
# A dark straight stroke along this share of the area's width or height is no character's but the
# edge of a frame the detected area reaches over.
RULE_LENGTH = 0.6
RULE_DARKNESS = 100
# The ground of an area is told from a ring this far around it.
CONTRAST_PAD = 4
# A column's box is looked past by up to this share of its width at each end, for glyphs that start
# within this share of it from the last ones and keep within this share of it beside the box.
END_REACH = 1.2
END_GAP = 0.6
END_ACROSS = 0.15


class Column:
    """A column of text (or the furigana beside one) in page pixels: (x0, y0, x1, y1)."""

    __slots__ = ("box", "ruby")

    def __init__(self, box, ruby):
        self.box, self.ruby = box, ruby


def inked_runs(inked):
    """The [start, end) runs of True in a row of booleans."""
    runs, start = [], None
    for x, value in enumerate(np.append(inked, False)):
        if value and start is None:
            start = x
        elif not value and start is not None:
            runs.append([start, x])
            start = None
    return runs


def columns_of(rgb, box):
    """The columns (and furigana) the area holds, right to left, or None when it is not several
    columns side by side."""
    x0, y0, x1, y1 = (int(v) for v in box)
    if x1 - x0 < 8 or y1 - y0 < 8:
        return None
    x0, y0, x1, y1 = _inside_rules(rgb, (x0, y0, x1, y1), CONTRAST_PAD)
    if x1 - x0 < 8 or y1 - y0 < 8:
        return None
    contrast = RegionContrast(rgb, (x0, y0, x1, y1), pad=CONTRAST_PAD)
    ox, oy = contrast.offset
    glyphs = _inner_ink(contrast.glyphs())[max(0, y0 - oy):y1 - oy, max(0, x0 - ox):x1 - ox]
    runs = inked_runs(glyphs.any(axis=0))
    if len(runs) < 2:
        return None
    widest = max(right - left for left, right in runs)
    joined = [runs[0]]
    for left, right in runs[1:]:
        if left - joined[-1][1] < JOIN_GAP * widest and right - joined[-1][0] <= (1 + JOIN_GAP) * widest:
            joined[-1][1] = right
        else:
            joined.append([left, right])
    widest = max(right - left for left, right in joined)
    columns = []
    for left, right in reversed(joined):
        rows = np.nonzero(glyphs[:, left:right].any(axis=1))[0]
        column_box = (x0 + left, y0 + int(rows[0]), x0 + right, y0 + int(rows[-1]) + 1)
        columns.append(Column(column_box, right - left < RUBY_WIDTH * widest))
    main = [column for column in columns if not column.ruby]
    widths = [column.box[2] - column.box[0] for column in main]
    if not _columns_apart(joined, glyphs, widest):
        return None
    tall = sum(1 for column in main if column.box[3] - column.box[1] >= MIN_TALL * (column.box[2] - column.box[0]))
    if len(main) < 2 or max(widths) > MAX_WIDTH_SPREAD * min(widths) or tall * 2 <= len(main):
        return None
    return columns


def _inside_rules(rgb, box, margin):
    """The area cut back to margin inside dark straight lines along most of its width or height near
    its edges (within margin outside it too): the frame of a box of text the detected area reaches
    over. The ground beyond a frame is the page's art, no ground of the text, and the frame's edge
    across the columns would join them all."""
    height, width = rgb.shape[:2]
    gx0, gy0 = max(0, box[0] - margin), max(0, box[1] - margin)
    gx1, gy1 = min(width, box[2] + margin), min(height, box[3] + margin)
    gray = cv2.cvtColor(np.ascontiguousarray(rgb[gy0:gy1, gx0:gx1]), cv2.COLOR_RGB2GRAY)
    dark = (gray < RULE_DARKNESS).astype(np.uint8)
    rows, columns = dark.shape
    across = cv2.morphologyEx(dark, cv2.MORPH_OPEN, np.ones((1, int(RULE_LENGTH * columns)), np.uint8)).any(axis=1)
    down = cv2.morphologyEx(dark, cv2.MORPH_OPEN, np.ones((int(RULE_LENGTH * rows), 1), np.uint8)).any(axis=0)
    top, bottom = _inner_side(across, margin)
    left, right = _inner_side(down, margin)
    return (max(box[0], gx0 + left), max(box[1], gy0 + top), min(box[2], gx0 + right), min(box[3], gy0 + bottom))


def _inner_ink(glyphs):
    """The glyph map (of the area and the ring around it) without the strokes that run out through
    the ring: a balloon's outline or a panel's edge the detected area reaches over, no character of
    its columns, which at most touch the area's edge."""
    count, labels = cv2.connectedComponents(glyphs.astype(np.uint8), connectivity=8)
    if count <= 1:
        return glyphs
    edges = np.unique(np.concatenate([labels[0], labels[-1], labels[:, 0], labels[:, -1]]))
    return glyphs & ~np.isin(labels, edges[edges > 0])


def _inner_side(ruled, margin):
    """[start, end) of a row of booleans, margin inside the last True of its first quarter and the
    first True of its last quarter."""
    length = len(ruled)
    marks = np.nonzero(ruled)[0]
    start = max((int(i) + 1 + margin for i in marks if i < length // 4), default=0)
    end = min((int(i) - margin for i in marks if i >= length - length // 4), default=length)
    return start, end


def _columns_apart(joined, glyphs, widest):
    """Whether the gaps between the columns are clearly wider than those between characters down
    them (else the area is lines of a grid of characters)."""
    main = [(left, right) for left, right in joined if right - left >= RUBY_WIDTH * widest]
    column_gaps = [b[0] - a[1] for a, b in zip(main, main[1:])]
    rows = inked_runs(glyphs[:, main[0][0]:main[-1][1]].any(axis=1))
    row_gaps = [b[0] - a[1] for a, b in zip(rows, rows[1:])]
    # Characters down a column always stand apart; rows that never part are lines of blurred text.
    if not column_gaps or not row_gaps:
        return False
    return np.median(column_gaps) >= MIN_GAP_RATIO * np.median(row_gaps)


def clusters(boxes):
    """Indices of boxes that touch or nearly touch, grouped (a grid of detected pieces)."""
    from .disjoint_sets import DisjointSets

    sets = DisjointSets(len(boxes))
    for i, a in enumerate(boxes):
        for j in range(i + 1, len(boxes)):
            b = boxes[j]
            reach = 0.5 * min(a[2] - a[0], a[3] - a[1], b[2] - b[0], b[3] - b[1])
            if a[0] - reach < b[2] and b[0] - reach < a[2] and a[1] - reach < b[3] and b[1] - reach < a[3]:
                sets.join(i, j)
    return sets.groups(list(range(len(boxes))))


def lines_along_length(boxes):
    """Whether the detector saw an area as several rows along its longer side. Text set in a square
    grid reads either way, and a block's lines run along its length: such rows are lines."""
    if len(boxes) < 2 or any(b[2] - b[0] <= b[3] - b[1] for b in boxes):
        return False
    return max(b[2] for b in boxes) - min(b[0] for b in boxes) > max(b[3] for b in boxes) - min(b[1] for b in boxes)


def ruby_beside(box, columns):
    """Whether a box is furigana of one of the columns (page boxes): a narrow strip just right of a
    column at least this much wider, along the column's length."""
    x0, y0, x1, y1 = box
    for cx0, cy0, cx1, cy1 in columns:
        width = cx1 - cx0
        if (x1 - x0 < RUBY_WIDTH * width and -0.1 * width <= x0 - cx1 <= 0.4 * width
                and y0 >= cy0 - 0.5 * width and y1 <= cy1 + 0.5 * width):
            return True
    return False


def column_reach(rgb, box):
    """(top, bottom) of a column's characters in page pixels, from its box (x0, y0, x1, y1): the
    detector's box of a column can stop short of its last character, or of a "。" set low in its
    cell, which then reads as nothing. Glyphs within the column's width that follow on within a
    character's gap belong to it; strokes reaching across it (a balloon's outline) do not."""
    x0, y0, x1, y1 = (int(v) for v in box)
    width = x1 - x0
    if width < 8:
        return y0, y1
    reach = int(END_REACH * width)
    contrast = RegionContrast(rgb, (x0 - width // 2, y0 - reach, x1 + width // 2, y1 + reach), pad=CONTRAST_PAD)
    glyphs = contrast.glyphs().astype(np.uint8)
    count, _, stats, _ = cv2.connectedComponentsWithStats(glyphs, connectivity=8)
    ox, oy = contrast.offset
    slack = END_ACROSS * width
    parts = [(int(top) + oy, int(top + height) + oy) for left, top, part_width, height, _ in stats[1:count]
             if left + ox >= x0 - slack and left + part_width + ox <= x1 + slack]
    gap = END_GAP * width
    top, bottom = y0, y1
    for start, end in sorted(parts):
        if start < bottom + gap and end > bottom:
            bottom = min(end, y1 + reach)
    for start, end in sorted(parts, key=lambda part: -part[1]):
        if end > top - gap and start < top:
            top = max(start, y0 - reach)
    return top, bottom
