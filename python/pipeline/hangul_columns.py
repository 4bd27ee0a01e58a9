"""Columns of vertical Korean: where one syllable ends and the next begins, and where the words part.

A syllable with a final consonant (있, 밤) stands taller than the column's widest syllable is wide,
and its final consonant is inked apart from the rest: the cells of a Korean column are taller than
those of Chinese. Syllables are set at an even pitch, each starting at the top of its square (its
first consonant), so the tops step evenly down the column; a word space lengthens one step."""

from .line_grouping import is_hangul

# A cell of a Korean column holds parts while they fit in the first share of the column's width and
# stand apart by no more than the second (the parts of a syllable nearly touch; "……" do not).
CELL_FIT = (1.3, 0.3)
# A Korean full stop is a dot at the foot of its own cell, almost a cell below the syllable before
# it, and "……" fill two cells: a column's box is looked past its ends by the first share of its
# width for glyphs that start within the second of the last ones.
COLUMN_ENDS = (2.0, 1.0)
# The pitch of a column is at most this share of its width (loosely set lettering).
MAX_PITCH = 1.45
# A step from one syllable's top to the next this share of a pitch longer than the cells between
# them take holds a word space.
WORD_STEP = 0.5


def spaced(text, tops, width):
    """The text with its word spaces where the tops of the column's cells of syllables step further
    apart than the pitch, when it reads a character per cell; else the text as read. Marks ("." low
    in its cell, "…" in its middle) keep their cell but start anywhere in it."""
    characters = "".join(text.split())
    if len(characters) != len(tops) or not characters:
        return text
    syllables = [index for index, char in enumerate(characters) if is_hangul(char)]
    pairs = list(zip(syllables, syllables[1:]))
    pitch = min([(tops[b] - tops[a]) / (b - a) for a, b in pairs] + [MAX_PITCH * width])
    spaced_before = {b for a, b in pairs if tops[b] - tops[a] >= (b - a + WORD_STEP) * pitch}
    return "".join((" " if index in spaced_before else "") + char for index, char in enumerate(characters))
