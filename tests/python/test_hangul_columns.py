"""Columns of vertical Korean: syllable cells, word spaces from the steps between them, the pieces
the detector parts at a word space, and the reading that wins."""

import os

import cv2
import numpy as np
import pytest
from PIL import Image, ImageDraw, ImageFont

from pipeline import detected_lines, hangul_columns, hangul_syllables, text_columns
from pipeline.tesseract_api import Symbol, Word


@pytest.mark.parametrize("text,tops,width,spaced", [
    ("그날밤", [0, 30, 90], 24, "그날 밤"),                        # a cell left empty: a word space
    ("지 도를", [0, 30, 60], 24, "지도를"),                        # spaces the reader made up go
    ("찾아요.", [0, 30, 60, 112], 24, "찾아요."),                  # a full stop low in its own cell
    ("는……", [0, 44, 76], 24, "는……"),                            # "…" in the middle of its cell
    ("그무렵,오래", [0, 60, 90, 142, 180, 210], 24, "그 무렵, 오래"),  # a space after a mark
    ("꽉잡", [0, 64], 26, "꽉 잡"),                               # two syllables: the width bounds the pitch
    ("그날", [0, 30, 60], 24, "그날"),                             # not a character per cell: as read
])
def test_word_spaces_of_a_korean_column_come_from_the_steps_between_its_cells(text, tops, width, spaced):
    assert hangul_columns.spaced(text, tops, width) == spaced


def test_a_korean_syllable_is_one_cell_with_its_final_consonant_and_marks_stay_apart():
    column = np.full((110, 24), 255, np.uint8)
    column[10:30, 0:24] = 0           # 있: 이 ...
    column[32:40, 2:22] = 0           # ... and its ㅆ below, the whole taller than the column is wide
    column[60:63, 4:8] = 0            # "……": one "…" in each of two cells
    column[84:87, 4:8] = 0
    assert detected_lines.column_cells(column)[2][0] == [10, 30]     # a Chinese cell would part it
    assert detected_lines.column_cells(column, hangul_columns.CELL_FIT)[2] == [[10, 40], [60, 63], [84, 87]]


@pytest.mark.parametrize("boxes,word_gaps,groups", [
    ([(100, 50, 130, 200), (100, 240, 130, 400)], True, 1),     # a column parted at a word space
    ([(100, 50, 170, 200), (100, 240, 130, 400)], True, 1),     # two columns, then the longer one goes on
    ([(100, 50, 130, 200), (100, 240, 130, 400)], False, 2),    # a script without word spaces
    ([(100, 50, 130, 200), (100, 290, 130, 400)], True, 2),     # further apart than a word space
    ([(100, 50, 400, 80), (100, 110, 380, 140)], True, 2),      # lines of a horizontal block
    ([(100, 50, 130, 200), (135, 240, 165, 400)], True, 2),     # columns side by side
])
def test_pieces_of_a_column_parted_at_a_word_space_are_one_column(boxes, word_gaps, groups):
    assert len(text_columns.clusters(boxes, word_gaps)) == groups


@pytest.mark.parametrize("upright,laid,chosen", [
    (("그럼 지금 바루", 95.5), ("그럼지금바로", 94.3, 6), "그럼지금바로"),     # as many: the laid one
    (("오래된 항구에서는", 93.1), ("오래된항구에는는……", 93.1, 10), "오래된항구에는는……"),
    (("폭풍이", 90.0), ("폭풍이이", 95.0, 3), "폭풍이"),                       # the count still first
])
def test_of_a_korean_columns_readings_with_a_syllable_per_cell_the_laid_one_wins(upright, laid, chosen):
    assert detected_lines._column_reading(upright, *laid, laid_first=True)[0] == chosen


def test_a_korean_columns_end_reaches_the_full_stop_at_the_foot_of_the_next_cell():
    page = np.full((300, 200, 3), 255, np.uint8)
    for top in (40, 75, 110):
        page[top:top + 30, 90:120] = 0                # three syllables down a column
    page[170:174, 92:96] = 0                          # "." at the foot of the next cell
    assert text_columns.column_reach(page, (88, 38, 122, 142))[1] == 142
    assert text_columns.column_reach(page, (88, 38, 122, 142), hangul_columns.COLUMN_ENDS)[1] == 174
    spiked = np.full_like(page, 255)
    spiked[40:140] = page[40:140]
    cv2.line(spiked, (105, 165), (80, 290), (0, 0, 0), 3)    # the spike of a balloon's outline below,
    cv2.line(spiked, (105, 165), (130, 290), (0, 0, 0), 3)   # running on out of the area looked at
    assert text_columns.column_reach(spiked, (88, 38, 122, 142), hangul_columns.COLUMN_ENDS)[1] == 142


@pytest.mark.skipif(not os.path.isfile(hangul_syllables.FACES[0]), reason="Noto CJK not installed")
def test_syllables_laid_in_a_row_are_checked_against_the_cell_each_was_laid_in():
    face = ImageFont.truetype(hangul_syllables.FACES[0], 30, index=hangul_syllables.KOREAN_FACE)
    places = detected_lines.laid_places(2, 30)
    picture = Image.new("L", (places[-1][1] + 8, 40), 255)
    for char, (left, _) in zip("서는", places):
        ImageDraw.Draw(picture).text((left, 2), char, font=face, fill=0)
    image = np.asarray(picture)
    # Tesseract's boxes a cell off: "서" on the ink of "는".
    end = image.shape[1]
    words = [Word("서는", 99.0, (0, 0, end, 40),
                  [Symbol("서", 99.0, (places[1][0], 0, places[1][1], 40)), Symbol("는", 99.0, (places[1][1], 0, end, 40))])]
    assert hangul_syllables.checked(words, image)[0].text != "서는"   # the fault
    assert hangul_syllables.checked(detected_lines._boxed(words, places, 40), image)[0].text == "서는"
    assert detected_lines._boxed(words, places[:1], 40) is words      # not a symbol per place: as read


def _column_over_a_stroke(stroke):
    """A column of three syllables, a stroke across below it (or none), and a syllable below that."""
    page = np.full((300, 200, 3), 255, np.uint8)
    for top in (40, 75, 110):
        page[top:top + 30, 90:120] = 0
    if stroke:
        cv2.line(page, (40, 155), (160, 158), (0, 0, 0), 3)   # a balloon's outline, a panel's border
    page[170:200, 90:120] = 0
    return page


@pytest.mark.parametrize("stroke,bottom", [(False, 200), (True, 142)])
def test_a_columns_end_stops_at_a_stroke_across_it(stroke, bottom):
    page = _column_over_a_stroke(stroke)
    assert text_columns.column_reach(page, (88, 38, 122, 142), hangul_columns.COLUMN_ENDS)[1] == bottom


@pytest.mark.parametrize("stroke,runs", [(False, [[1, 0]]), (True, [[1], [0]])])
def test_pieces_one_above_the_other_are_one_column_unless_a_stroke_parts_them(stroke, runs):
    page = _column_over_a_stroke(stroke)
    assert text_columns.unparted_runs(page, [(88, 168, 122, 202), (88, 38, 122, 142)]) == runs
