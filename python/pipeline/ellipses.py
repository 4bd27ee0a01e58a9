"""Ellipses in a horizontal line read by Tesseract or by the learned recogniser.

The Chinese and Korean models read the six dots of "……" as "~" or "-" at low confidence, or not at
all, and the learned one as "···", "…." or nothing; a run of small round dots of one size, evenly
spaced at one height beside the letters, is an ellipsis whatever the model made of it."""

import math
import re

import cv2
import numpy as np

from .glyphs import INK_LEVEL
from .tesseract_api import Word

# A dot is at most this share of the letters' height, about as wide as tall and mostly ink.
MAX_DOT_SIZE = 0.3
MIN_DOT_FILL = 0.5
MIN_DOTS = 3
# A part of at most this many pixels is a speck.
SPECK_AREA = 2
# Dots of one run: heights within this share of the letters' height of each other, and gaps of at
# most this share of it.
SAME_HEIGHT = 0.15
MAX_DOT_GAP = 0.8
# What the learned recogniser reads a dot or two of an ellipsis as.
DOT_READINGS = (".", "·", "…")


def with_ellipses(words, image):
    """The words of a horizontal line picture (dark ink on light), with each run of dots beside
    letters read as "…" per three dots (a dot or two may be lost to the threshold) in place of
    whatever was read mostly over it."""
    if not any(char.isalnum() for word in words for char in word.text):
        return words
    runs = dot_runs(image < INK_LEVEL)
    if not runs:
        return words
    # Where the model read the dots as dots already, its reading stands, but for the number of
    # ellipses: it reads "……" as one.
    words = _sure_dots([_with_count(word, runs) for word in words], runs)
    runs = [(run, count) for run, count in runs
            if not any("…" in word.text or "..." in word.text for word in words if _overlap(word.box, run) > 0)]
    result = [word for word in words if not any(_overlap(word.box, run) >= 0.5 for run, _ in runs)]
    if not runs or not result:
        return words
    conf = _beside(result)
    for run, count in runs:
        ellipsis = Word(_ellipses(count), conf, run)
        at = next((index for index, word in enumerate(result) if word.box[0] >= run[2]), len(result))
        result.insert(at, ellipsis)
    return result


def _beside(words):
    """The confidence an ellipsis is given: as sure as the words beside it, so that the dots neither
    make nor break the line's reading."""
    return sum(word.conf for word in words) / len(words)


def _sure_dots(words, runs):
    """The words with each that is only dots read over a run of dots ("…", "…・") read as the dots
    count, as sure as the other words: the model reads such a word unsurely (Japanese "…" at a word
    confidence of 11), and the dots were counted. Where each dot was read as a word of its own, the
    first stands for the run and the others go."""
    dots = [word for word in words if word.text and set(word.text) <= set(DOT_READINGS + ("・",))
            and any(_overlap(word.box, run) > 0 for run, _ in runs)]
    others = [word for word in words if word not in dots]
    if not dots or not others:
        return words
    conf = _beside(others)
    result, taken = [], set()
    for word in words:
        if word not in dots:
            result.append(word)
            continue
        over = [index for index, (run, _) in enumerate(runs) if _overlap(word.box, run) > 0]
        if taken.issuperset(over):
            continue
        taken.update(over)
        result.append(Word(_ellipses(sum(runs[index][1] for index in over)), max(word.conf, conf), word.box))
    return result


def in_characters(characters, ink):
    """Characters (text, left, right) the learned recogniser read in a line picture, whose ink map
    (bool) is given, with each run of dots beside letters read as "…" per three dots in place of
    whatever was read over it: the dots are counted, not the recogniser's reading of them."""
    if not any(char.isalnum() for text, _, _ in characters for char in text):
        return characters
    runs = dot_runs(ink)
    dropped = set()
    for run, _ in runs:
        over = {c for c in characters if _overlap((c[1], 0, c[2]), run) >= 0.5}
        # A dot read next to the run is one of its dots the picture cut or the ink map lost.
        middle = (run[0] + run[2]) / 2
        before = [c for c in characters if c[1] + c[2] < 2 * middle and c not in over][-1:]
        after = [c for c in characters if c[1] + c[2] >= 2 * middle and c not in over][:1]
        dropped |= over | {c for c in before + after if c[0] in DOT_READINGS}
    result = [c for c in characters if c not in dropped]
    for run, count in runs:
        at = next((index for index, c in enumerate(result) if c[1] >= run[2]), len(result))
        result.insert(at, (_ellipses(count), run[0], run[2]))
    return result


def _with_count(word, runs):
    """The word with its run of "…" as long as the dots it stands over count (three to one)."""
    read = re.search("…+", word.text)
    if read is None:
        return word
    dots = sum(count for run, count in runs if _overlap(word.box, run) > 0)
    wanted = _ellipses(dots)
    if len(wanted) <= len(read.group()):
        return word
    return Word(word.text[:read.start()] + wanted + word.text[read.end():], word.conf, word.box, word.symbols)


def _ellipses(dots):
    """The "…" a run of this many dots stands for: three dots to one."""
    return "…" * math.ceil(dots / 3)


def _overlap(box, run):
    """The share of the box's width that lies over the run."""
    return max(0, min(box[2], run[2]) - max(box[0], run[0])) / max(1, box[2] - box[0])


def dot_runs(ink):
    """[(box, number of dots)] of the runs of dots in a line's ink map."""
    count, _, stats, _ = cv2.connectedComponentsWithStats(ink.astype(np.uint8), connectivity=8)
    # Specks of a grainy ground are neither dots nor letters: taken as parts, they lower the letters'
    # height below the dots' and stand above and below the dots.
    parts = [tuple(int(v) for v in stats[index]) for index in range(1, count) if stats[index][4] > SPECK_AREA]
    if not parts:
        return []
    letter_height = float(np.percentile([height for _, _, _, height, _ in parts], 90))
    if letter_height < 8:
        return []

    def is_dot(part):
        _, _, width, height, area = part
        return (2 <= height <= MAX_DOT_SIZE * letter_height and 0.6 <= width / height <= 1.7
                and area >= MIN_DOT_FILL * width * height)

    runs, current = [], []
    for part in sorted(parts, key=lambda part: part[0]):
        if not is_dot(part):
            if part[3] >= 0.5 * letter_height:  # a letter ends a run; specks do not
                runs.append(current)
                current = []
            continue
        if current:
            last = current[-1]
            level = abs((part[1] + part[3] / 2) - (last[1] + last[3] / 2))
            if level > SAME_HEIGHT * letter_height or part[0] - (last[0] + last[2]) > MAX_DOT_GAP * letter_height:
                runs.append(current)
                current = []
        current.append(part)
    runs.append(current)
    found = []
    for run in runs:
        if len(run) < MIN_DOTS:
            continue
        heights = [part[3] for part in run]
        gaps = [b[0] - (a[0] + a[2]) for a, b in zip(run, run[1:])]
        if max(heights) > 1.5 * min(heights) or max(gaps) > 2 * max(1, min(gaps)) + 2:
            continue
        box = (min(p[0] for p in run), min(p[1] for p in run), max(p[0] + p[2] for p in run),
               max(p[1] + p[3] for p in run))
        # Nothing else stands above or below the dots of an ellipsis; the dots of letters have strokes
        # beside them.
        if any(part not in run and part[0] < box[2] and part[0] + part[2] > box[0] for part in parts):
            continue
        found.append((box, len(run)))
    return found
