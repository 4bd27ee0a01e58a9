"""Where the syllables of a Korean line sit, found by matching each syllable's drawing against the
line's ink near its cell.

A syllable's ink is not centred in its square (요 and 이 leave more room on one side than 라), and
in tight lettering neighbours touch, so cells cut from the ink alone put a syllable off its place
by more than a narrow word gap. The drawing, placed where it matches best, puts it back; the middle
of its square follows from where its ink lies in the reference face."""

import functools
import statistics
import threading

import cv2
import numpy as np
from PIL import Image, ImageDraw, ImageFont

from .hangul_syllables import FACES, KOREAN_FACE
from .line_grouping import is_hangul

# A syllable is looked for this share of its square beyond either side of its cell.
REACH = 0.3
# Strokes of other weights and faces match better blurred (pixels).
BLUR = 1.0
# Syllables are drawn once at this size (pixels) and scaled to each line's square: a face or a
# drawing kept per size would grow with every line height a page brings.
MEASURE_SIZE = 100

_drawing_lock = threading.Lock()


@functools.lru_cache(maxsize=None)
def _face(path):
    try:
        return ImageFont.truetype(path, MEASURE_SIZE, index=KOREAN_FACE)
    except OSError:
        return None


@functools.lru_cache(maxsize=4096)
def _measured(char, path):
    """(ink of the syllable drawn at MEASURE_SIZE; its advance; its ink's left and right edges as
    shares of its square), or None without the face."""
    face = _face(path)
    if face is None:
        return None
    with _drawing_lock:
        advance = face.getlength(char)
        picture = Image.new("L", (int(3 * advance) + 1, int(3 * advance) + 1), 0)
        ImageDraw.Draw(picture).text((advance, advance / 2), char, font=face, fill=255)
    ink = np.asarray(picture) > 127
    rows, columns = np.nonzero(ink)
    if rows.size == 0 or advance <= 0:
        return None
    crop = ink[rows.min():rows.max() + 1, columns.min():columns.max() + 1].astype(np.uint8)
    return crop, advance, (columns.min() - advance) / advance, (columns.max() + 1 - advance) / advance


def _drawing(char, square, path):
    """(ink of the syllable drawn in a square of this many pixels, as floats; its ink's left and
    right edges as shares of the square), or None without the face."""
    measured = _measured(char, path)
    if measured is None:
        return None
    crop, advance, left_share, right_share = measured
    scale = square / advance
    size = (max(1, int(round(crop.shape[1] * scale))), max(1, int(round(crop.shape[0] * scale))))
    scaled = cv2.resize(crop.astype(np.float32), size, interpolation=cv2.INTER_AREA if scale < 1 else cv2.INTER_LINEAR)
    return (scaled > 0.5).astype(np.float32), left_share, right_share


def middles(chars, cells, ink):
    """(middle of each character's square along the line, the square's side in pixels) of a line's
    ink (a boolean picture) cut into one [start, end) cell per character, or None when no reference
    face is installed. Characters other than syllables keep their cell's middle. Of the faces, the
    one whose drawings match the ink better places them."""
    placed = [_placed(chars, cells, ink, path) for path in FACES]
    placed = [found for found in placed if found is not None]
    if not placed:
        return None
    best = max(placed, key=lambda found: found[2])
    return best[0], best[1]


def _placed(chars, cells, ink, path):
    """(middles, square side, summed match) of the syllables drawn in one face, or None."""
    shares = []
    for (start, end), char in zip(cells, chars):
        if is_hangul(char):
            measured = _measured(char, path)
            if measured is None:
                return None
            shares.append((end - start) / max(1e-6, measured[3] - measured[2]))
    if not shares:
        return None
    square = max(4, int(round(statistics.median(shares))))
    rows = np.nonzero(ink.any(axis=1))[0]
    pad = square
    picture = cv2.GaussianBlur(np.pad(ink, pad).astype(np.float32), (0, 0), BLUR)
    top = rows[0] + pad - int(REACH * square)
    bottom = rows[-1] + 1 + pad + int(REACH * square)
    found, total = [], 0.0
    for (start, end), char in zip(cells, chars):
        drawn = _drawing(char, square, path) if is_hangul(char) else None
        if drawn is None:
            found.append((start + end) / 2)
            continue
        shape, left_share, _ = drawn
        shape = cv2.GaussianBlur(np.pad(shape, 2), (0, 0), BLUR)
        left = int(start - REACH * square) + pad - 2
        window = picture[top:bottom, left:int(end + REACH * square) + pad + 2]
        if window.shape[0] < shape.shape[0] or window.shape[1] < shape.shape[1]:
            found.append((start + end) / 2)
            continue
        scores = cv2.matchTemplate(window, shape, cv2.TM_CCOEFF_NORMED)
        _, score, _, (x, y) = cv2.minMaxLoc(scores)
        total += score
        ink_left = left + x + _between_pixels(scores[y], x) + 2 - pad
        found.append(ink_left + (0.5 - left_share) * square)
    return found, square, total


def _between_pixels(scores, x):
    """The peak's offset from pixel x, from a parabola through the scores about it: a narrow word
    gap is a few pixels, so a pixel's error on either side of it matters."""
    if not 0 < x < len(scores) - 1:
        return 0.0
    before, at, after = scores[x - 1], scores[x], scores[x + 1]
    curve = before - 2 * at + after
    return float(np.clip(0.5 * (before - after) / curve, -0.5, 0.5)) if curve < 0 else 0.0
