"""Capitals the learned recogniser read as small letters.

Scaled to its fixed height, a line of capitals alone shows no x-height: P, U, T, M and A stand as
tall as the network's small p, u, t, m and a would, and it often reads part of the line in lower
case ("PUt the map?"). The page tells them apart: a small a, e, m, o or u reaches up only to the
x-height, about two thirds of a capital, while the same letter read from a capital reaches as high
as the line's capitals and ascenders."""

import cv2
import numpy as np

# Letters that stand on the baseline and reach only the x-height in lower case (i and j have dots).
X_HEIGHT_LETTERS = set("acemnorsuvwxz")
# Letters that reach the capitals' height either way (descending ones are left out of both).
TALL_LETTERS = set("ABCDEFGHIJKLMNOPQRSTUVWXYZbdfhklt0123456789")
DESCENDERS = set("gjpqyQJ")
# Letters read as small ones that stand at least this share of the tall ones' height are capitals
# (a small letter stands about 0.7 of a capital or an ascender).
CAPITAL_HEIGHT_SHARE = 0.88
# Letters of fewer pixels than this tell no height apart.
MIN_HEIGHT = 8
# Specks of a rough ground (and dots) are shorter than this share of the line's largest stroke.
MIN_STROKE_SHARE = 0.4
# The letters of a kind tell a height only where they agree on it: half of them lie within this
# share of their median. Small text on a grainy ground breaks strokes and joins grain to them.
HEIGHT_SPREAD = 0.1


def _letter_cells(characters, width):
    """(char, first column, end column) of each character: from halfway after the one before to
    halfway before the one after, since the network marks a character somewhere inside it."""
    middles = [(left + right) / 2 for _, left, right in characters]
    bounds = [0] + [int(round((a + b) / 2)) for a, b in zip(middles, middles[1:])] + [width]
    return [(char, bounds[index], bounds[index + 1]) for index, (char, _, _) in enumerate(characters)]


def _strokes(glyphs):
    """The glyph map without the specks of a rough ground, which would lengthen a letter's reach."""
    count, labels, stats, _ = cv2.connectedComponentsWithStats(glyphs.astype(np.uint8), connectivity=8)
    if count <= 1:
        return glyphs
    heights, areas = stats[1:, cv2.CC_STAT_HEIGHT], stats[1:, cv2.CC_STAT_AREA]
    keep = np.concatenate([[False], heights >= MIN_STROKE_SHARE * heights[areas.argmax()]])
    return keep[labels]


def _agreed(heights):
    middle = float(np.median(heights))
    return float(np.median(np.abs(np.asarray(heights, float) - middle))) <= HEIGHT_SPREAD * middle


def capitalised(characters, glyphs):
    """The characters [(char, left, right)] read from a line picture with every letter in capitals
    when the line's small letters (by the glyph map: bool, the picture's size) stand as tall as its
    capitals and ascenders; as they are otherwise. Heights are measured letter by letter, so that
    a line that still slopes a little does not mislead."""
    if not any(char.isupper() for char, _, _ in characters if char != "I"):
        return characters  # a line read without one capital is not taken for capitals on the map alone
    glyphs = _strokes(glyphs)
    tall, small = [], []
    for char, first, end in _letter_cells(characters, glyphs.shape[1]):
        if char in DESCENDERS or (char not in X_HEIGHT_LETTERS and char not in TALL_LETTERS):
            continue
        if char in X_HEIGHT_LETTERS:
            # The middle of the cell: its edges may hold a neighbour's ascender. A tall letter's stem
            # may stand at either edge.
            quarter = (end - first) // 4
            first, end = first + quarter, end - quarter
        rows = np.nonzero(glyphs[:, first:end].any(axis=1))[0]
        if rows.size:
            (small if char in X_HEIGHT_LETTERS else tall).append(int(rows[-1] + 1 - rows[0]))
    if not tall or not small or float(np.median(tall)) < MIN_HEIGHT or not (_agreed(tall) and _agreed(small)):
        return characters
    if float(np.median(small)) < CAPITAL_HEIGHT_SHARE * float(np.median(tall)):
        return characters
    return [(char.upper() if char.isascii() else char, left, right) for char, left, right in characters]
