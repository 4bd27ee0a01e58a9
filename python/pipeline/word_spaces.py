"""Spaces between the words of a Latin line that the learned recogniser ran together.

Its training pages set words well apart; tight hand lettering leaves gaps between words only a
little wider than those between letters, and the network reads across them. The gaps are on the
page, though: where the ink between two characters the network saw leaves a clear run of empty
columns, wider than the line's gaps between letters, a word ends there.

Tight lettering still sets some word gaps narrower than the gaps beside round letters (T and V whose
arms overhang, a lone A). Where the gaps leave a run that is no English word, the run is split (or
joined) where its parts are words, at the widest gaps that make them so; only at gaps wider than
the line's usual gap between letters, so that a name lettered evenly (WASHINGTON) stays whole."""

import numpy as np

from . import english_words

# A word gap is at least this share of the letters' height, and this many times the line's usual
# gap between letters (most gaps of a line are such); more where the network read no space at all to
# tell how wide this letterer's word spaces are, since round letters (G, O) stand apart too.
MIN_GAP_OF_HEIGHT = 0.2
MIN_GAP_OF_LETTER_GAPS = 2.0
MIN_LONE_GAP_OF_HEIGHT = 0.26
MIN_LONE_GAP_OF_LETTER_GAPS = 2.5
LETTER_GAP_PERCENTILE = 60
# A missed word gap is at least this share of the narrowest gap the network did read as a space.
WORD_GAP_SHARE = 0.85
# A space the network read counts as a gap this much wider (in letter heights) than what it measures.
READ_SPACE_WEIGHT = 0.1


def _ends_word(char):
    return char.isascii() and (char.isalnum() or char in ".,!?;:'\")")


def _starts_word(char):
    return char.isascii() and (char.isalnum() or char in "'\"(")


def _widest_blank(empty, start, end):
    """The longest run of empty columns in [start, end)."""
    best = run = 0
    for blank in empty[max(0, start):max(0, end)]:
        run = run + 1 if blank else 0
        best = max(best, run)
    return best


def spaced(characters, glyphs, english=False):
    """The text of characters [(char, left, right)] read from a line picture, with a space put
    wherever the glyph map (bool, the picture's size) shows a word gap that the reading lacks; on
    an English line, runs that are no words split where words come of them."""
    text = "".join(char for char, _, _ in characters)
    rows = np.nonzero(glyphs.any(axis=1))[0]
    if len(characters) < 2 or rows.size == 0:
        return text.strip()
    top, bottom = np.percentile(rows, [5, 95])
    height = max(1.0, bottom - top)
    empty = ~glyphs[int(top):int(bottom) + 1].any(axis=0)
    # The network sees a character over a few columns about its middle: a gap lies between middles.
    letters = [(char, int((left + right) / 2)) for char, left, right in characters if char != " "]
    spaced_after = set()
    for index, (char, _, _) in enumerate(characters[1:]):
        if char == " ":
            spaced_after.add(index - sum(1 for c, _, _ in characters[:index + 1] if c == " "))
    gaps = [_widest_blank(empty, a, b) for (_, a), (_, b) in zip(letters, letters[1:])]
    if not gaps:
        return text.strip()
    letter_gap = float(np.percentile([gap for index, gap in enumerate(gaps) if index not in spaced_after] or [0],
                                     LETTER_GAP_PERCENTILE))
    word_gaps = [gap for index, gap in enumerate(gaps) if index in spaced_after]
    if word_gaps:
        least = max(MIN_GAP_OF_HEIGHT * height, MIN_GAP_OF_LETTER_GAPS * letter_gap, WORD_GAP_SHARE * min(word_gaps))
    else:
        least = max(MIN_LONE_GAP_OF_HEIGHT * height, MIN_LONE_GAP_OF_LETTER_GAPS * letter_gap)
    spaces = [index in spaced_after or (_ends_word(left) and _starts_word(right) and gap >= least)
              for index, ((left, _), (right, _), gap) in enumerate(zip(letters, letters[1:], gaps))]
    if english and english_words.available():
        # A gap no wider than the letters' own cannot part words.
        weights = [(gap - least) / height + (READ_SPACE_WEIGHT if index in spaced_after else 0.0)
                   if index in spaced_after or gap > letter_gap else None for index, gap in enumerate(gaps)]
        spaces = lexical_spaces("".join(char for char, _ in letters), spaces, weights)
    parts = [letters[0][0]]
    for index, right in enumerate(char for char, _ in letters[1:]):
        if spaces[index]:
            parts.append(" ")
        parts.append(right)
    return "".join(parts).strip()


def _in_word(char):
    return char.isalpha() or char in "'-"


def _runs(chars, spaces):
    """(first, last) letter indices of the runs of word characters between spaces and other marks."""
    runs, start = [], None
    for index, char in enumerate(chars):
        if not _in_word(char):
            start = None
            continue
        if start is None:
            start = index
        if index == len(chars) - 1 or spaces[index] or not _in_word(chars[index + 1]):
            runs.append((start, index))
            start = None
    return runs


def lexical_spaces(chars, spaces, weights):
    """The spaces after each of chars (all but the last) with every run that is no word set again,
    together with the runs beside it, where words can be made of them: of all such splits the one
    whose gaps weigh most (weights: how far each gap is over the word-gap width, negative below;
    None where no word can end)."""
    spaces = list(spaces)
    for first, last in _runs(chars, spaces):
        if english_words.known(chars[first:last + 1]):
            continue
        runs = _runs(chars, spaces)
        here = next((index for index, run in enumerate(runs) if run[0] <= first <= run[1]), None)
        if here is None:
            continue
        # With the runs beside it, so that a space put inside a word ("RIG HT") can go again.
        start = runs[here - 1][0] if here > 0 and spaces[runs[here - 1][1]] else runs[here][0]
        end = runs[here + 1][1] if here + 1 < len(runs) and spaces[runs[here][1]] else runs[here][1]
        split = _best_split(chars, weights, start, end)
        if split is None and (start, end) != runs[here]:
            start, end = runs[here]
            split = _best_split(chars, weights, start, end)
        if split is not None:
            for index in range(start, end):
                spaces[index] = index in split
    return spaces


def _best_split(chars, weights, start, end):
    """The set of letter indices after which chars[start..end] splits into known words with the
    greatest weight of gaps, or None. Splits fall only between two letters."""
    best = {start - 1: (0.0, ())}
    for last in range(start, end + 1):
        if last < end and not (chars[last].isalpha() and chars[last + 1].isalpha()):
            continue
        options = []
        for before, (score, cuts) in best.items():
            if before >= last or (before >= start and weights[before] is None):
                continue
            if not english_words.known(chars[before + 1:last + 1]):
                continue
            gain = weights[before] if before >= start else 0.0
            options.append((score + gain, cuts + ((before,) if before >= start else ())))
        if options:
            best[last] = max(options)
    return set(best[end][1]) if end in best else None
