"""Small kana told by their size.

Tesseract's Japanese models read a small kana (っ, ょ, ッ) as its full-size form: the shapes are the
same, only the size differs. A kana whose glyph is clearly smaller than the other characters of its
line is the small form."""

import numpy as np

from .hangul_syllables import centred_parts, ink_parts
from .tesseract_api import Symbol, Word

# A kana whose ink box covers less than this share of a square as wide as the line's characters
# reach (the median of their larger sides) is its small form: the midway between the least a full
# form covers and the most its small form covers in Noto Sans and Serif CJK, regular and bold. Left
# out are the kana whose two forms some face draws too much alike in size (イ, ツ, ヨ: serif's full
# forms are small).
SMALL_BELOW = dict(zip("あいうえおつやゆよアウエオヤユ", (0.79, 0.64, 0.60, 0.75, 0.84, 0.60, 0.84, 0.77, 0.65,
                                                       0.68, 0.74, 0.60, 0.77, 0.79, 0.56)))
SMALL_FORMS = dict(zip(SMALL_BELOW, "ぁぃぅぇぉっゃゅょァゥェォャュ"))
ALL_SMALL_KANA = "ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ"
# Two readings side by side that span less than this share of the line's characters (the median of
# their larger sides) stand over one glyph: a real pair ("つっ") spans about one and a half.
ONE_CHARACTER = 1.2
# The line's size is told by at least this many other characters.
MIN_REFERENCES = 3


def checked(words, image):
    """The words with each full-size kana whose glyph in the picture (dark ink on light) is clearly
    smaller than the line's other kana and kanji put in its small form. A kana whose glyph cannot be
    measured, or one on a line with too few characters to tell their size, stays as read."""
    if not any(symbol.text in SMALL_FORMS for word in words for symbol in word.symbols):
        return words
    ink = ink_parts(image)
    places = [(w, s) for w, word in enumerate(words) for s, symbol in enumerate(word.symbols)
              if _full_size(symbol.text)]
    boxes = {place: _ink_box(words[place[0]].symbols[place[1]].box, ink) for place in places}
    measured = {place: found for place, found in boxes.items() if found is not None}
    result = []
    for w, word in enumerate(words):
        symbols = list(word.symbols)
        for s, symbol in enumerate(symbols):
            if symbol.text not in SMALL_FORMS or (w, s) not in measured:
                continue
            others = [side for place, (_, side) in measured.items() if place != (w, s)]
            reach = float(np.median(others)) if len(others) >= MIN_REFERENCES else 0.0
            if measured[(w, s)][0] < SMALL_BELOW[symbol.text] * reach * reach:
                symbols[s] = Symbol(SMALL_FORMS[symbol.text], symbol.conf, symbol.box)
        if any(a is not b for a, b in zip(symbols, word.symbols)) and word.text == "".join(
                symbol.text for symbol in word.symbols):
            word = Word("".join(symbol.text for symbol in symbols), word.conf, word.box, symbols)
        result.append(word)
    return result


def _full_size(char):
    """Kana and kanji in their full size: the characters whose size tells the line's."""
    code = ord(char) if len(char) == 1 else 0
    return (0x3041 <= code <= 0x30FA and char not in ALL_SMALL_KANA) or 0x4E00 <= code <= 0x9FFF


def _ink_box(box, ink):
    """(area, larger side) of the box of the ink whose parts are centred in the symbol's box, or None."""
    found = centred_parts(box, ink)
    if found is None:
        return None
    x0, y0, x1, y1 = found[1]
    return (x1 - x0) * (y1 - y0), max(x1 - x0, y1 - y0)


def read_once(words):
    """The words of a horizontal line without the second reading of a kana that Tesseract read twice,
    as its full and its small form side by side ("よょ" over one ょ): the two readings together span
    less than one of the line's characters, where a real pair ("つっ", "あぁ") spans well over one. The
    small form is kept: the model reads a small kana as its full form, not a full one as small."""
    symbols = [(w, s, symbol) for w, word in enumerate(words) for s, symbol in enumerate(word.symbols)]
    twice = set()
    for index, ((w, s, first), (w2, s2, second)) in enumerate(zip(symbols, symbols[1:])):
        if SMALL_FORMS.get(first.text) == second.text:
            full = (w, s)
        elif SMALL_FORMS.get(second.text) == first.text:
            full = (w2, s2)
        else:
            continue
        others = [max(x1 - x0, y1 - y0) for at, (_, _, symbol) in enumerate(symbols)
                  if at not in (index, index + 1) and symbol.text.isalpha() for x0, y0, x1, y1 in [symbol.box]]
        span = max(first.box[2], second.box[2]) - min(first.box[0], second.box[0])
        if others and span < ONE_CHARACTER * np.median(others):
            twice.add(full)
    if not twice:
        return words
    result = []
    for w, word in enumerate(words):
        kept = [symbol for s, symbol in enumerate(word.symbols) if (w, s) not in twice]
        if not kept:
            continue
        if len(kept) < len(word.symbols):
            word = Word("".join(symbol.text for symbol in kept), word.conf, word.box, kept)
        result.append(word)
    return result
