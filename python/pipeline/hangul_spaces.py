"""Spaces between the words of a Korean line, told from the ink rather than from Tesseract's
syllable boxes, which often span a whole word or stand apart where the syllables do not.

Hangul syllables are square blocks about as wide as the line is tall, set at an even pitch; a word
space lengthens the step from one syllable's square to the next. Each syllable read is placed where
its drawing matches the line's ink (hangul_places); without the reference faces, or when the drawings
do not fit the ink, the ink is cut into one cell per character read, each syllable as near its usual
width as can be, and when it shows no cell per character the spaces stay as read."""

import unicodedata

import cv2
import numpy as np

from . import hangul_places
from .glyphs import INK_LEVEL
from .line_grouping import is_hangul
from .text_columns import inked_runs

# A run of inked columns this many times as wide as the line is tall holds syllables that touch.
TOUCHING = 1.15
# A syllable's ink is about this share of the line's height wide, and within these bounds (a part
# of a syllable alone, ㄴ of 내, is narrower).
SYLLABLE_WIDTH = 0.8
MIN_SYLLABLE_WIDTH = 0.55
MAX_SYLLABLE_WIDTH = 1.15
MAX_MARK_WIDTH = 1.15
# Marks set close after a word; quotes, which open as often as they close, and signs (& # @) are not.
CLOSING_MARKS = set(".,!?;:…‥。、，．！？：；")
# A word gap puts the next syllable's pen position this share of its square past the line's usual
# step from one syllable to the next; without the reference faces, the middle of its ink cell this
# share of the line's height (the shapes of syllables move their cells' middles less). The usual
# step is the one this percentile of the line's steps reaches: a line of short words has nearly as many word steps
# as steps within words, and their median falls between the two.
WORD_STEP = 0.07
USUAL_STEP_PERCENTILE = 40
WORD_STEP_OF_HEIGHT = 0.06
# Drawings matched over grain place small syllables to about a pixel either way, so there a word gap
# is never told by less than this many pixels past the usual step.
LEAST_WORD_STEP = 1.5
# A line is grainy when more than this share of its ground, GRAIN_REACH pixels or further from its
# ink, is darker than GRAIN_LEVEL: clean type, printed or drawn, leaves none (its antialiasing stays
# beside the strokes), a photo or a noisy scan behind small type a tenth or more.
GRAIN = 0.02
GRAIN_REACH = 2
GRAIN_LEVEL = 230
# A syllable's ink falls into a few runs of columns (빼: four); far more are no syllables but a
# texture, and a search over them takes seconds.
MAX_RUNS_PER_CHARACTER = 6
# Tight lettering joins a syllable's last vowel to the next syllable's ink. Where the runs give no
# cell per character, runs are also cut where their columns hold this share of the line's height of
# ink or less, no nearer their ends than LEAST_PART of it.
THIN_COLUMN = 0.12
LEAST_PART = 0.2
# Syllables are matched against the line's darkness, which rises across this many gray levels either
# side of INK_LEVEL: the edges' antialiasing places a syllable between pixels.
DARK_SPREAD = 40


def _runs(ink, size):
    """[start, end) runs of inked columns, those of touching syllables cut evenly."""
    runs = []
    for start, end in inked_runs(ink.any(axis=0)):
        count = int(round((end - start) / (SYLLABLE_WIDTH * size))) if end - start >= TOUCHING * size else 1
        step = (end - start) / max(1, count)
        runs.extend((int(start + i * step), int(start + (i + 1) * step)) for i in range(count))
    return runs


def _cut_at_touches(runs, ink, size):
    """runs cut also in the middle of each stretch of thin columns (where strokes of neighbours
    touch), with both parts wide enough; the search for cells picks the cuts it needs."""
    thin = ink.sum(axis=0) <= THIN_COLUMN * size
    edge = int(round(LEAST_PART * size))
    cut = []
    for start, end in runs:
        at = start
        for a, b in inked_runs(thin[start + edge:end - edge]):
            middle = start + edge + (a + b) // 2
            cut.append((at, middle))
            at = middle
        cut.append((at, end))
    return cut


def _cells(runs, chars, size):
    """One [start, end) cell per character, the runs grouped in order so that syllables are as
    near their usual width as can be, or None."""
    count, total = len(runs), len(chars)
    if not total <= count <= MAX_RUNS_PER_CHARACTER * total:
        return None
    infinite = float("inf")
    cost = np.full((count + 1, total + 1), infinite)
    choice = np.zeros((count + 1, total + 1), int)
    cost[0, 0] = 0.0
    for k, char in enumerate(chars, start=1):
        for i in range(k, count + 1):
            # From the nearest run back, while the cell can still hold one character.
            for a in range(i - 1, k - 2, -1):
                width = (runs[i - 1][1] - runs[a][0]) / size
                if width > max(MAX_SYLLABLE_WIDTH, MAX_MARK_WIDTH):
                    break
                if cost[a, k - 1] == infinite:
                    continue
                if is_hangul(char):
                    if not MIN_SYLLABLE_WIDTH <= width <= MAX_SYLLABLE_WIDTH:
                        continue
                    here = (width - SYLLABLE_WIDTH) ** 2
                else:
                    if width > MAX_MARK_WIDTH:
                        continue
                    here = 0.0
                if cost[a, k - 1] + here <= cost[i, k]:  # of equal ones, the earliest
                    cost[i, k], choice[i, k] = cost[a, k - 1] + here, a
    if cost[count, total] == infinite:
        return None
    cells, i = [], count
    for k in range(total, 0, -1):
        a = choice[i, k]
        cells.append((runs[a][0], runs[i - 1][1]))
        i = a
    return cells[::-1]


def _grainy(image, ink):
    """Whether the ground about a line's letters is specked (a photo, a noisy scan)."""
    rows, columns = np.nonzero(ink.any(axis=1))[0], np.nonzero(ink.any(axis=0))[0]
    side = 2 * GRAIN_REACH + 1
    near = cv2.dilate(ink.astype(np.uint8), np.ones((side, side), np.uint8))
    box = (slice(rows[0], rows[-1] + 1), slice(columns[0], columns[-1] + 1))
    ground = image[box][near[box] == 0]
    return ground.size > 0 and float(np.mean(ground < GRAIN_LEVEL)) > GRAIN


def spaced(text, image):
    """text read from a line picture (gray, dark ink on white) with its spaces between Hangul
    syllables set by the gaps of the ink; unchanged when the ink does not show one cell per character,
    or when the picture cannot be measured: a line's spaces are not worth its reading."""
    try:
        return _spaced(text, image)
    except Exception:  # noqa: BLE001 - any fault in the measuring keeps the line as read
        return text


def _spaced(text, image):
    chars = [char for char in text if not char.isspace()]
    if sum(1 for char in chars if is_hangul(char)) < 2:
        return text
    ink = np.asarray(image) < INK_LEVEL
    rows = np.nonzero(ink.any(axis=1))[0]
    if rows.size == 0:
        return text
    size = rows[-1] - rows[0] + 1
    darkness = np.clip((INK_LEVEL + DARK_SPREAD - np.asarray(image, np.float32)) / (2 * DARK_SPREAD), 0, 1)
    grainy = _grainy(np.asarray(image), ink)
    placed = hangul_places.places(chars, darkness, grainy)
    if placed is not None:
        at, word_step = placed[0], max(WORD_STEP * placed[1], LEAST_WORD_STEP if grainy else 0.0)
    else:
        runs = _runs(ink, size)
        cells = _cells(runs, chars, size) or _cells(_cut_at_touches(runs, ink, size), chars, size)
        if cells is None:
            return text
        at, word_step = [(a + b) / 2 for a, b in cells], WORD_STEP_OF_HEIGHT * size
    steps = [b - a if a is not None and b is not None else None for a, b in zip(at, at[1:])]
    between = [step for step, left, right in zip(steps, chars, chars[1:]) if is_hangul(left) and is_hangul(right)]
    least = float(np.percentile(between, USUAL_STEP_PERCENTILE)) + word_step if between else 0.0
    # Other spaces beside other characters stay as read.
    read_spaces, position = set(), -1
    for char in text:
        if char.isspace():
            read_spaces.add(position)
        else:
            position += 1
    parts = [chars[0]]
    for index, (step, left, right) in enumerate(zip(steps, chars, chars[1:])):
        if is_hangul(left) and is_hangul(right):
            space = step >= least
        elif is_hangul(left) and (right in CLOSING_MARKS or unicodedata.category(right) == "Pe"):
            space = False  # Korean sets no space before closing marks and ellipses
        else:
            space = index in read_spaces
        parts.append((" " if space else "") + right)
    return "".join(parts)
