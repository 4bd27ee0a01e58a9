"""Where the syllables of a Korean line are drawn, found by matching each syllable's drawing against
the line's ink.

Lettering draws each syllable a little larger or smaller, turned and raised, and tight lettering runs
neighbours together, so neither cells cut from the ink nor one drawing at one size put a syllable
where it is to within a narrow word gap. The drawings are first placed all together along the line,
in reading order and at steps a line of syllables can take, where together they match best; each is
then matched again about its place at a few sizes and angles. A syllable's place is its pen position,
the left of its square, from which a larger drawing grows as type does."""

import functools
import statistics
import threading

import cv2
import numpy as np
from PIL import Image, ImageDraw, ImageFont

from .hangul_syllables import FACES, KOREAN_FACE
from .line_grouping import is_hangul

# Strokes of other weights and faces match better blurred (pixels).
BLUR = 1.0
# Syllables are drawn once at this size (pixels) and scaled to each line's square: a face or a
# drawing kept per size would grow with every line height a page brings.
MEASURE_SIZE = 100
# From one syllable's pen position to the next is this many squares, and each character between
# them that is no syllable (a mark) allows up to MARK_STEP more.
STEPS = (0.6, 1.7)
MARK_STEP = 1.2
# A syllable is looked for this many squares either side of its share of the line.
SEARCH = 2.5
# Sizes (shares of the line's square) and angles (degrees) a lettered syllable is matched at about its
# place, which it is looked for within REFINE squares of.
SCALES = (0.8, 0.84, 0.88, 0.92, 0.96, 1.0, 1.04)
ANGLES = (-3.0, 0.0, 3.0)
REFINE = 0.2
# A line's syllables take their own sizes and angles only where, on average, these match this much
# better than all upright at the line's size: type of one size matches other sizes nearly as well, and a
# size taken on that noise moves a pen position by as much as a narrow word gap.
OTHER_SIZE_GAIN = 0.02
# Below this match a syllable is not where the line's ink is: the reading does not fit the line.
MIN_MATCH = 0.5
# Matching costs grow with the syllables of a line and steeply with its square; past these the ink's
# cells place the syllables, whose word gaps are wide enough in pixels there. Below MIN_SQUARE a word
# gap is a pixel or less: drawings matched over grain still told gaps down to squares of 13 pixels
# better than the cells did, and smaller type is left to the cells as before. Clean type separates
# into its cells, which place it more steadily than drawings below CLEAN_MIN_SQUARE.
MAX_SYLLABLES = 40
MAX_SQUARE = 48
MIN_SQUARE = 12
CLEAN_MIN_SQUARE = 17

_drawing_lock = threading.Lock()


@functools.lru_cache(maxsize=None)
def _face(path):
    try:
        return ImageFont.truetype(path, MEASURE_SIZE, index=KOREAN_FACE)
    except OSError:
        return None


@functools.lru_cache(maxsize=4096)
def _measured(char, path, angle=0.0):
    """(ink of the syllable drawn at MEASURE_SIZE and turned by angle about its square's middle; its
    advance; its ink's left edge and its ink's height as shares of its square), or None without the
    face."""
    face = _face(path)
    if face is None:
        return None
    with _drawing_lock:
        advance = face.getlength(char)
        side = int(3 * advance) + 1
        picture = Image.new("L", (side, side), 0)
        ImageDraw.Draw(picture).text((advance, advance), char, font=face, fill=255)
    if advance <= 0:
        return None
    if angle:
        picture = picture.rotate(angle, resample=Image.BICUBIC, center=(1.5 * advance, 1.5 * advance))
    ink = np.asarray(picture) > 127
    rows, columns = np.nonzero(ink)
    if rows.size == 0:
        return None
    crop = ink[rows.min():rows.max() + 1, columns.min():columns.max() + 1].astype(np.uint8)
    return crop, advance, (columns.min() - advance) / advance, crop.shape[0] / advance


def _drawing(char, square, path, angle=0.0):
    """(blurred ink of the syllable drawn in a square of this many pixels, its ink's left edge as a
    share of the square), or None without the face."""
    measured = _measured(char, path, angle)
    if measured is None:
        return None
    crop, advance, left_share, _ = measured
    scale = square / advance
    size = (max(1, int(round(crop.shape[1] * scale))), max(1, int(round(crop.shape[0] * scale))))
    scaled = cv2.resize(crop.astype(np.float32), size, interpolation=cv2.INTER_AREA if scale < 1 else cv2.INTER_LINEAR)
    return cv2.GaussianBlur(np.pad(scaled, 2), (0, 0), BLUR), left_share


def places(chars, ink, grainy):
    """(pen position of each syllable along the line, None for other characters; the square's side
    in pixels) of a line's ink (darkness from 0 to 1) read as chars, or None when no reference face
    is installed or the drawings do not fit the ink. Of the faces, the one whose drawings match the
    ink better places them. grainy: whether the line's ground is specked around its letters."""
    syllables = [index for index, char in enumerate(chars) if is_hangul(char)]
    rows = np.nonzero((ink > 0.5).any(axis=1))[0]
    columns = np.nonzero((ink > 0.5).any(axis=0))[0]
    if not syllables or rows.size == 0 or len(syllables) > MAX_SYLLABLES:
        return None
    least = MIN_SQUARE if grainy else CLEAN_MIN_SQUARE
    found = [_placed(chars, syllables, ink, rows, columns, path, least) for path in FACES]
    found = [placed for placed in found if placed is not None]
    if not found:
        return None
    total, path, square, picture, band, chosen = max(found, key=lambda placed: placed[0])
    pad = 2 * square
    both = [_refined(chars[index], square, path, picture, band, at) for index, at in zip(syllables, chosen)]
    sized, own = zip(*both)
    # The line's size is the one at which its syllables, upright, match best together: its ink's
    # height, which softened edges and marks reaching past the syllables add to, overstates it.
    together = np.mean(sized, axis=0)
    best = int(np.argmax(together))
    scale = SCALES[best] + (SCALES[1] - SCALES[0]) * _peak_offset(together, best)
    upright = [_matched(chars[index], square, scale, 0.0, path, picture, band, at) or (float(at), -1.0, scale)
               for index, at in zip(syllables, chosen)]
    gain = statistics.mean(score for _, score, _ in own) - statistics.mean(score for _, score, _ in upright)
    refined = own if gain > OTHER_SIZE_GAIN else upright
    if min(score for _, score, _ in refined) < MIN_MATCH:
        return None
    shown = square * statistics.median(scale for _, _, scale in refined)
    gaps = [b - a for a, b in zip(syllables, syllables[1:])]
    if any(not _step_range(gap, shown)[0] <= b[0] - a[0] <= _step_range(gap, shown)[1]
           for (a, b), gap in zip(zip(refined, refined[1:]), gaps)):
        return None  # apart from steps of the size they showed: small type in noise, or fewer syllables read than drawn
    pens = [None] * len(chars)
    for index, (pen, _, _) in zip(syllables, refined):
        pens[index] = pen - pad
    return pens, shown


def _placed(chars, syllables, ink, rows, columns, path, least_square):
    """(summed match, face, square side, padded picture, its band of rows, pen position in it of each
    syllable) of the syllables drawn in one face placed together, or None without the face or with
    a square below least_square."""
    heights = []
    for index in syllables:
        measured = _measured(chars[index], path)
        if measured is None:
            return None
        heights.append(measured[3])
    # The line is as tall as its tallest syllable, and a little more for the turns and raises.
    square = max(4, int(round((rows[-1] + 1 - rows[0]) / max(heights))))
    if not least_square <= square <= MAX_SQUARE:
        return None
    if columns[-1] - columns[0] > square * (STEPS[1] * len(syllables) + MARK_STEP * (len(chars) - len(syllables)) + 1):
        return None  # longer than the characters read can reach: a texture, or more than was read
    pad = 2 * square
    picture = cv2.GaussianBlur(np.pad(ink.astype(np.float32), pad), (0, 0), BLUR)
    band = (rows[0] + pad - square // 3, rows[-1] + 1 + pad + square // 3)
    start, end = columns[0] + pad, columns[-1] + 1 + pad
    curves = [_curve(chars[index], index / len(chars), square, path, picture, band, (start, end))
              for index in syllables]
    if any(curve is None for curve in curves):
        return None
    chosen, total = _best_path(curves, [b - a for a, b in zip(syllables, syllables[1:])], square)
    if not np.isfinite(total):
        return None
    return total, path, square, picture, band, chosen


def _curve(char, share, square, path, picture, band, span):
    """(first pen position looked at, match of the drawing at each pen position from there on), or
    None. A syllable is looked for only near its share of the line: the search along a long line
    then grows with its syllables alone."""
    drawn = _drawing(char, square, path)
    if drawn is None:
        return None
    shape, left_share = drawn
    start, end = span
    guess = start + share * (end - start)
    left = max(0, int(guess - SEARCH * square))
    right = min(picture.shape[1], int(guess + (SEARCH + 1) * square) + shape.shape[1])
    window = picture[band[0]:band[1], left:right]
    if window.shape[0] < shape.shape[0] or window.shape[1] < shape.shape[1]:
        return 0, np.full(1, -np.inf, np.float32)
    scores = cv2.matchTemplate(window, shape, cv2.TM_CCOEFF_NORMED).max(axis=0)
    # The drawing's ink starts 2 pixels into its padded picture, left_share of the square after the pen.
    first = left + 2 - int(round(left_share * square))
    return first, scores


def _best_path(curves, gaps, square):
    """(the pen position of each syllable where together they match best, each a step the line can
    take after the one before; their summed match). curves: (first pen position, matches) of each
    syllable; gaps: how many characters apart they are."""
    first, totals = curves[0][0], curves[0][1].astype(np.float64)
    choices = []
    for (here, curve), gap in zip(curves[1:], gaps):
        low, high = _step_range(gap, square)
        best = np.full(len(curve), -np.inf)
        origin = np.zeros(len(curve), int)
        for step in range(low, high + 1):
            # Pen position here + i comes from here + i - step, index here + i - step - first before.
            offset = here - step - first
            a, b = max(0, -offset), min(len(curve), len(totals) - offset)
            if a >= b:
                continue
            came = totals[a + offset:b + offset]
            better = came > best[a:b]
            best[a:b][better] = came[better]
            origin[a:b][better] = np.arange(a + offset, b + offset)[better] + first
        first, totals = here, best + curve
        choices.append((here, origin))
    at = int(np.argmax(totals))
    total = float(totals[at])
    path = [first + at]
    for here, origin in reversed(choices):
        path.append(int(origin[path[-1] - here]))
    return path[::-1], total


def _step_range(gap, square):
    """(fewest, most) pixels from one syllable's pen position to the next, gap characters on."""
    return max(1, int(STEPS[0] * square)), int((STEPS[1] + (gap - 1) * MARK_STEP) * square) + 1


def _refined(char, square, path, picture, band, at):
    """(match upright at each of SCALES of the line's square; (pen position between pixels, match,
    scale) of the syllable's drawing at the size and angle that match best), within REFINE squares of
    pen position at."""
    sized = [-1.0] * len(SCALES)
    own = (float(at), -1.0, 1.0)
    for k, scale in enumerate(SCALES):
        for angle in ANGLES:
            found = _matched(char, square, scale, angle, path, picture, band, at)
            if found is None:
                continue
            if angle == 0.0:
                sized[k] = found[1]
            if found[1] > own[1]:
                own = found
    return sized, own


def _matched(char, square, scale, angle, path, picture, band, at):
    """(pen position between pixels, match, scale) of the syllable's drawing at scale of the square
    and turned by angle, where it matches best within REFINE squares of pen position at, or None."""
    drawn = _drawing(char, scale * square, path, angle)
    if drawn is None:
        return None
    shape, left_share = drawn
    reach = max(2, int(round(REFINE * square)))
    first = at - 2 + int(round(left_share * scale * square)) - reach
    window = picture[band[0]:band[1], max(0, first):first + shape.shape[1] + 2 * reach + 1]
    if window.shape[0] < shape.shape[0] or window.shape[1] < shape.shape[1]:
        return None
    scores = cv2.matchTemplate(window, shape, cv2.TM_CCOEFF_NORMED)
    _, score, _, (x, y) = cv2.minMaxLoc(scores)
    ink_left = max(0, first) + x + _peak_offset(scores[y], x) + 2
    return ink_left - left_share * scale * square, float(score), scale


def _peak_offset(scores, x):
    """The peak's offset from sample x (a pixel, a size), from a parabola through the scores about it:
    a narrow word gap is a few pixels, so a pixel's error on either side of it matters."""
    if not 0 < x < len(scores) - 1:
        return 0.0
    before, at, after = scores[x - 1], scores[x], scores[x + 1]
    curve = before - 2 * at + after
    return float(np.clip(0.5 * (before - after) / curve, -0.5, 0.5)) if curve < 0 else 0.0
