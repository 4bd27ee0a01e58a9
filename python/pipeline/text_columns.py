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
# Pieces of one column overlap across by this share of the narrower one's width; a word space
# parts them by up to this share of it (a space of a full cell with the spacing around it).
COLUMN_OVERLAP = 0.7
WORD_SPACE = 2.0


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


def clusters(boxes, word_gaps=False):
    """Indices of boxes that touch or nearly touch, grouped (a grid of detected pieces). With
    word_gaps, also pieces of one column one above the other across a word space, where the
    detector parts a column of a script that spaces its words."""
    from .disjoint_sets import DisjointSets

    sets = DisjointSets(len(boxes))
    for i, a in enumerate(boxes):
        for j in range(i + 1, len(boxes)):
            b = boxes[j]
            reach = 0.5 * min(a[2] - a[0], a[3] - a[1], b[2] - b[0], b[3] - b[1])
            if a[0] - reach < b[2] and b[0] - reach < a[2] and a[1] - reach < b[3] and b[1] - reach < a[3]:
                sets.join(i, j)
            elif word_gaps and _down_one_column(a, b):
                sets.join(i, j)
    return sets.groups(list(range(len(boxes))))


def _down_one_column(a, b):
    """Whether two boxes are pieces of one column (or of one run of columns) parted by a word
    space: the narrower lies across within the wider, a word space's length above or below it."""
    gap = max(a[1], b[1]) - min(a[3], b[3])
    return stacked([a, b]) and gap <= WORD_SPACE * min(a[2] - a[0], b[2] - b[0])


def stacked(boxes):
    """Whether boxes are pieces of one column (or one run of columns) one above another: none wider
    than tall, one standing tall, each across within the others. Lines of a horizontal block stand
    one above another too, but wider than tall."""
    narrow = min(b[2] - b[0] for b in boxes)
    across = min(b[2] for b in boxes) - max(b[0] for b in boxes)
    return (all(b[3] - b[1] >= b[2] - b[0] for b in boxes)
            and any(b[3] - b[1] >= MIN_TALL * (b[2] - b[0]) for b in boxes)
            and across >= COLUMN_OVERLAP * narrow)


def unparted_runs(rgb, boxes):
    """Indices of stacked boxes, top to bottom, in runs of one column each: a stroke across the gap
    between two (a balloon's outline, a panel's border) parts columns that only stand one above
    the other."""
    order = sorted(range(len(boxes)), key=lambda index: boxes[index][1])
    runs = [[order[0]]]
    for index in order[1:]:
        above = boxes[runs[-1][-1]]
        if _stroke_across(rgb, above, boxes[index]):
            runs.append([index])
        else:
            runs[-1].append(index)
    return runs


def _stroke_across(rgb, above, below):
    """Whether ink in the gap between two boxes one above the other reaches across both sides of
    their common width."""
    x0, x1 = int(max(above[0], below[0])), int(min(above[2], below[2]))
    y0, y1 = int(above[3]), int(below[1])
    if y1 - y0 < 2 or x1 - x0 < 2:
        return False
    # The ground is told from the ring around both boxes: that of the gap alone runs through their ink.
    half = (x1 - x0) // 2
    contrast = RegionContrast(rgb, (x0 - half, int(above[1]), x1 + half, int(below[3])), pad=CONTRAST_PAD)
    ox, oy = contrast.offset
    gap = contrast.glyphs()[y0 - oy:y1 - oy, x0 - ox:x1 - ox].astype(np.uint8)
    count, _, stats, _ = cv2.connectedComponentsWithStats(gap, connectivity=8)
    return any(left == 0 and left + width == gap.shape[1] for left, _, width, _, _ in stats[1:count])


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


def column_reach(rgb, box, ends=(END_REACH, END_GAP)):
    """(top, bottom) of a column's characters in page pixels, from its box (x0, y0, x1, y1): the
    detector's box of a column can stop short of its last character, or of a "。" set low in its
    cell, which then reads as nothing. Glyphs within the column's width that follow on within a
    character's gap belong to it; strokes reaching across it or out of the area looked at (a
    balloon's outline) do not. ends: how far past the box to look and the largest gap, as shares of
    the column's width."""
    x0, y0, x1, y1 = (int(v) for v in box)
    width = x1 - x0
    if width < 8:
        return y0, y1
    reach = int(ends[0] * width)
    contrast = RegionContrast(rgb, (x0 - width // 2, y0 - reach, x1 + width // 2, y1 + reach), pad=CONTRAST_PAD)
    glyphs = contrast.glyphs().astype(np.uint8)
    count, _, stats, _ = cv2.connectedComponentsWithStats(glyphs, connectivity=8)
    ox, oy = contrast.offset
    slack = END_ACROSS * width
    rows, columns = glyphs.shape
    stats = [(left + ox, top + oy, part_width, height, left, top) for left, top, part_width, height, _ in stats[1:count]]
    # A stroke across the column's whole width beyond an end (a balloon's outline, a panel's border)
    # closes the column there: what lies past it is another balloon's text.
    across = [(top, top + height) for left, top, part_width, height, _, _ in stats
              if left < x0 - slack and left + part_width > x1 + slack]
    floor = min([top for top, _ in across if top >= y1] + [y1 + reach])
    ceiling = max([end for _, end in across if end <= y0] + [y0 - reach])
    parts = [(int(top), int(top + height)) for left, top, part_width, height, inner_left, inner_top in stats
             if left >= x0 - slack and left + part_width <= x1 + slack
             and 0 < inner_top and inner_top + height < rows and 0 < inner_left and inner_left + part_width < columns
             and top >= ceiling and top + height <= floor]
    gap = ends[1] * width
    top, bottom = y0, y1
    for start, end in sorted(parts):
        if start < bottom + gap and end > bottom:
            bottom = min(end, y1 + reach)
    for start, end in sorted(parts, key=lambda part: -part[1]):
        if end > top - gap and start < top:
            top = max(start, y0 - reach)
    return top, bottom
