"""Hangul syllables checked against their drawn shapes.

Tesseract's Korean models put out about a thousand of the 2,350 common syllables (꽉 is not among
them), and now and then take a syllable for one that differs from it in a single letter (련 for 렵).
Each syllable read is compared with drawings of the common syllables in a reference Korean face;
one whose drawing matches the glyph clearly better than the reading's own takes its place."""

import threading

import cv2
import numpy as np
from PIL import Image, ImageDraw, ImageFont

from .glyphs import INK_LEVEL
from .tesseract_api import Symbol, Word

FACES = ("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
         "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc")
KOREAN_FACE = 1  # the face's index in the collection
FIRST_SYLLABLE, LAST_SYLLABLE = 0xAC00, 0xD7A3
DRAW_SIZE = 48
# Glyphs and drawings are compared as blurred ink on a square grid of this side.
GRID = 32
# A syllable takes the reading's place when its drawing matches the glyph at least this well, and by
# more than the reading's own drawing: by this much for a reading Tesseract is sure of, less for one it
# doubts. In another face every drawing matches less well.
MIN_MATCH = 0.85
SURE_GAIN = 0.06

_drawn = []
_drawing_lock = threading.Lock()


def checked(words, image):
    """The words with each Hangul syllable replaced by the common syllable whose drawing matches its
    glyph in the picture (dark ink on light) clearly better, if there is one."""
    places = [(w, s) for w, word in enumerate(words) for s, symbol in enumerate(word.symbols)
              if _is_syllable(symbol.text)]
    drawn = drawings() if places else None
    if drawn is None:
        return words
    ink = ink_parts(image)
    glyphs = [_glyph(words[w].symbols[s].box, ink) for w, s in places]
    found = [(place, glyph) for place, glyph in zip(places, glyphs) if glyph is not None]
    if not found:
        return words
    syllables, shapes = drawn
    # One product for the whole line: the drawings are read from memory once.
    matches = shapes @ np.stack([glyph for _, glyph in found], axis=1)
    symbols = [list(word.symbols) for word in words]
    for column, ((w, s), _) in enumerate(found):
        word, symbol = words[w], words[w].symbols[s]
        symbols[w][s] = _matched(symbol, syllables, matches[:, column], min(symbol.conf, word.conf))
    result = []
    for word, new in zip(words, symbols):
        if any(a is not b for a, b in zip(new, word.symbols)):
            word = Word("".join(symbol.text for symbol in new), min(symbol.conf for symbol in new), word.box, new)
        result.append(word)
    return result


def _is_syllable(text):
    return len(text) == 1 and FIRST_SYLLABLE <= ord(text) <= LAST_SYLLABLE


def ink_parts(image):
    ink = (image < INK_LEVEL).astype(np.uint8)
    _, labels, stats, centres = cv2.connectedComponentsWithStats(ink, connectivity=8)
    return labels, stats, centres


def _matched(symbol, syllables, matches, conf):
    own = matches[syllables == symbol.text]
    best = int(np.argmax(matches))
    gain = matches[best] - (own.max() if own.size else 0.0)
    if syllables[best] == symbol.text or matches[best] < MIN_MATCH or gain <= SURE_GAIN * conf / 100.0:
        return symbol
    return Symbol(str(syllables[best]), 100.0 * float(matches[best]), symbol.box)


def _glyph(box, ink):
    """The shape of the ink whose parts are centred in the symbol's box (so that strokes of the
    syllables beside it stay out), or None."""
    found = centred_parts(box, ink)
    if found is None:
        return None
    inside, (x0, y0, x1, y1) = found
    return _shape(inside[ink[0][y0:y1, x0:x1]])


def centred_parts(box, ink):
    """(which parts of ink_parts' labels are centred in the box, the box of their ink), or None."""
    labels, stats, centres = ink
    left, top, right, bottom = box
    inside = ((centres[:, 0] >= left) & (centres[:, 0] < right) & (centres[:, 1] >= top) & (centres[:, 1] < bottom))
    inside[0] = False
    parts = np.flatnonzero(inside)
    if parts.size == 0:
        return None
    x0, y0 = stats[parts, 0].min(), stats[parts, 1].min()
    x1 = (stats[parts, 0] + stats[parts, 2]).max()
    y1 = (stats[parts, 1] + stats[parts, 3]).max()
    return inside, (int(x0), int(y0), int(x1), int(y1))


def _shape(mask):
    """A unit vector of the mask's ink, cropped to it and scaled to the grid."""
    rows, columns = np.nonzero(mask)
    if rows.size == 0:
        return None
    crop = mask[rows.min():rows.max() + 1, columns.min():columns.max() + 1].astype(np.float32)
    vector = cv2.GaussianBlur(cv2.resize(crop, (GRID, GRID), interpolation=cv2.INTER_AREA), (0, 0), 1.0).ravel()
    vector -= vector.mean()
    norm = float(np.linalg.norm(vector))
    return vector / norm if norm > 0 else None


def drawings():
    """(syllable of each drawing, their shapes as rows) of the 2,350 common syllables (those of
    KS X 1001, two bytes in EUC-KR) in the regular and bold reference faces, or None without the
    fonts. Drawn once, in about a second of CPU."""
    with _drawing_lock:
        if not _drawn:
            _drawn.append(_draw())
        return _drawn[0]


def _draw():
    faces = []
    for path in FACES:
        try:
            faces.append(ImageFont.truetype(path, DRAW_SIZE, index=KOREAN_FACE))
        except OSError:
            continue
    common = [chr(code) for code in range(FIRST_SYLLABLE, LAST_SYLLABLE + 1) if len(chr(code).encode("euc_kr")) == 2]
    syllables, shapes = [], []
    for face in faces:
        for syllable in common:
            picture = Image.new("L", (2 * DRAW_SIZE, 2 * DRAW_SIZE), 0)
            ImageDraw.Draw(picture).text((DRAW_SIZE // 2, DRAW_SIZE // 4), syllable, font=face, fill=255)
            shape = _shape(np.asarray(picture) > 127)
            if shape is not None:
                syllables.append(syllable)
                shapes.append(shape)
    if not shapes:
        return None
    return np.array(syllables), np.stack(shapes)
