"""Reading printed lettering: word gaps of tight hand lettering, tilted blocks read along their
angle, close vertical columns and their furigana."""

import math
import os
import time

import cv2
import numpy as np
import pytest
from PIL import Image, ImageDraw, ImageFont

from pipeline import hangul_places, hangul_spaces, letter_case, text_columns, word_spaces
from pipeline.line_grouping import group_lines, in_capitals
from pipeline.recognition import blocks_of

NOTO_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"


def _line_picture(words, letter_gap, word_gaps, height=30, letter=14):
    """A glyph map of square letters, and the characters as the network would give them (no spaces)."""
    word_gaps = word_gaps if isinstance(word_gaps, list) else [word_gaps] * len(words)
    glyphs = np.zeros((height + 10, 20 + sum(len(w) for w in words) * (letter + letter_gap) + sum(word_gaps)), bool)
    characters, x = [], 10
    for index, word in enumerate(words):
        if index:
            x += word_gaps[index - 1] - letter_gap
        for char in word:
            glyphs[5:5 + height, x:x + letter] = True
            characters.append((char, x + 3, x + letter - 3))
            x += letter + letter_gap
    return characters, glyphs


@pytest.mark.parametrize("words,letter_gap,word_gap,expected", [
    # Word gaps twice the letters' gaps and more than a quarter of their height: the words come back.
    (["THAT", "VOICE", "IS", "A", "GIVE-AWAY!"], 2, 12, "THAT VOICE IS A GIVE-AWAY!"),
    # Gaps that are all alike are letters of one word, however wide.
    (["GIVEAWAY"], 6, 6, "GIVEAWAY"),
    # Dots stand apart but make one ellipsis.
    (["OLD", "HARBOUR..."], 2, 12, "OLD HARBOUR..."),
])
def test_word_gaps_the_recogniser_ran_together_are_put_back(words, letter_gap, word_gap, expected):
    characters, glyphs = _line_picture(words, letter_gap, word_gap)
    assert word_spaces.spaced(characters, glyphs) == expected


@pytest.mark.parametrize("missed_gap,expected", [(14, "ZORB XQZ KWV"), (8, "ZORB XQZKWV")])
def test_word_spaces_the_network_read_tell_how_wide_the_missed_ones_are(missed_gap, expected):
    # Runs that are no words either way: the gaps alone decide.
    characters, glyphs = _line_picture(["ZORB", "XQZ", "KWV"], 3, [16, missed_gap])
    # The network read the first space: a missed gap about as wide is a space too; one twice a
    # letter gap but far narrower than this letterer's word spaces is not.
    read = characters[:4] + [(" ", characters[3][2], characters[4][1])] + characters[4:]
    assert word_spaces.spaced(read, glyphs) == expected


@pytest.mark.parametrize("words,word_gaps,read_after,expected", [
    # Word gaps no wider than the gaps beside round letters: the runs that are no words are split
    # where words come of them.
    (["THAT", "VOICE", "IS", "A", "GIVE-AWAY!"], [4, 12, 12, 4], (), "THAT VOICE IS A GIVE-AWAY!"),
    (["MAYBE", "I'M"], 4, (), "MAYBE I'M"),
    (["FROM", "THE", "TOP"], [16, 8], (3,), "FROM THE TOP"),
    # Of two ways into words, the one at the wider gap: not A BOUT.
    (["ABOUT", "XQZ"], 12, (), "ABOUT XQZ"),
    # A space the network read inside a word goes when the parts are no words.
    (["RIGHT", "NOW!"], 12, (2,), "RIGHT NOW!"),
    # A run that no split makes into words (a name) keeps what its gaps say.
    (["ZORBLAX", "SAID"], 12, (), "ZORBLAX SAID"),
    # Names, cries and brands lettered evenly are whole, though words could be made of them.
    (["WASHINGTON", "SAID"], 12, (), "WASHINGTON SAID"),
    (["Johnson", "said"], 12, (), "Johnson said"),
    (["AAAAAAH!"], 12, (), "AAAAAAH!"),
    (["iPhone"], 12, (), "iPhone"),
])
def test_runs_that_are_no_words_are_split_where_words_come_of_them(words, word_gaps, read_after, expected):
    characters, glyphs = _line_picture(words, 3, word_gaps)
    read = list(characters)
    for after in sorted(read_after, reverse=True):
        read.insert(after + 1, (" ", read[after][2], read[after + 1][1]))
    assert word_spaces.spaced(read, glyphs, english=True) == expected


def test_the_english_word_list_splits_only_english_lines():
    # Latin inside a Chinese line (a name, a brand) keeps what its gaps say.
    characters, glyphs = _line_picture(["MAYBE", "I'M"], 3, 4)
    assert word_spaces.spaced(characters, glyphs) == "MAYBEI'M"
    assert word_spaces.spaced(characters, glyphs, english=True) == "MAYBE I'M"


@pytest.mark.parametrize("text,expected", [
    ("ARE WE GOING To do It?", "ARE WE GOING TO DO IT?"),
    ("WHERE DID YOU Put the map? I told you so.", "WHERE DID YOU Put the map? I told you so."),
    ("OK, Go", "OK, Go"),
    ("暴风雨 OK", "暴风雨 OK"),
])
def test_a_block_lettered_in_capitals_reads_in_capitals(text, expected):
    assert in_capitals(text) == expected


LATIN_BOLD = "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf"


def _lettered_line(drawn, read, size=30, angle=0.0, tracking=-1):
    """The glyph map of a tightly lettered line, turned a little as a straightened line may still
    be, and the characters of a reading of it placed where the network marks them (about each
    letter's middle)."""
    face = ImageFont.truetype(LATIN_BOLD, size)
    picture = Image.new("L", (int(face.getlength(drawn)) + 40, 2 * size), 0)
    draw = ImageDraw.Draw(picture)
    characters, x = [], 20.0
    for char, reading in zip(drawn, read):
        width = face.getlength(char)
        draw.text((x, size // 2), char, font=face, fill=255)
        characters.append((reading, x + 0.3 * width, x + 0.7 * width))
        x += width + tracking
    picture = picture.rotate(angle, resample=Image.BILINEAR)
    return characters, np.asarray(picture) > 128


@pytest.mark.parametrize("drawn,read,angle,expected", [
    # Capitals read partly, or all but the first, as small letters: their heights tell capitals.
    ("PUT THE MAP?", "PUt the map?", 0.0, "PUT THE MAP?"),
    ("PUT THE MAP?", "Put the map?", 2.0, "PUT THE MAP?"),
    ("ARE WE GOING TO DO IT?", "ARE WE GOING To do It?", -2.0, "ARE WE GOING TO DO IT?"),
    # True small letters stand lower than the capitals and ascenders beside them.
    ("Put the map?", "Put the map?", 0.0, "Put the map?"),
    ("Meanwhile, at the old harbour...", "Meanwhile, at the old harbour...", 2.0, "Meanwhile, at the old harbour..."),
    ("I told you so.", "I told you so.", 0.0, "I told you so."),
    # A line read without one capital is left as read: the map alone does not turn it.
    ("OLD HARBOUR", "old harbour", 0.0, "old harbour"),
])
def test_capitals_read_as_small_letters_are_raised_where_their_heights_show_capitals(drawn, read, angle, expected):
    characters, glyphs = _lettered_line(drawn, read, angle=angle)
    assert "".join(char for char, _, _ in letter_case.capitalised(characters, glyphs)) == expected


def test_a_map_of_specks_tells_no_capitals():
    # A rough ground's specks above the small letters would make them reach as high as capitals.
    characters, glyphs = _lettered_line("Put the map", "Put the map")
    specks = np.zeros_like(glyphs)
    specks[::3, ::3] = True
    assert "".join(char for char, _, _ in letter_case.capitalised(characters, glyphs | specks)) == "Put the map"


def test_a_grainy_map_whose_letters_disagree_in_height_tells_no_capitals():
    # Small letters on a grainy ground: grain joined to some strokes and gaps broken into others
    # make heights that agree on nothing, and the line is left as read.
    characters, glyphs = _lettered_line("We need it before", "We need it before", size=14)
    grain = cv2.GaussianBlur(np.random.default_rng(0).normal(0, 1, glyphs.shape), (0, 0), 1.5)
    grainy = glyphs + 0.45 * grain / grain.std() > 0.5
    assert "".join(char for char, _, _ in letter_case.capitalised(characters, grainy)) == "We need it before"


def _tilted_line(index, angle, text="LINE", length=300, size=30, gap=12):
    """A line record of a line of a block turned by angle degrees about the origin."""
    cos, sin = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    top = index * (size + gap)
    corners = [(0, top), (length, top), (length, top + size), (0, top + size)]
    quad = [[400 + x * cos - y * sin, 300 + x * sin + y * cos] for x, y in corners]
    xs, ys = [p[0] for p in quad], [p[1] for p in quad]
    return {"box": [int(min(xs)), int(min(ys)), int(max(xs)) + 1, int(max(ys)) + 1], "quad": quad, "angle": angle,
            "text": text, "conf": 90.0, "vertical": False, "size": size, "polarity": "dark", "weak": False}


@pytest.mark.parametrize("angle", [-20.0, 20.0])
def test_the_lines_of_a_tilted_caption_make_one_block_in_reading_order(angle):
    lines = [_tilted_line(2, angle, "THIRD"), _tilted_line(0, angle, "FIRST"), _tilted_line(1, angle, "SECOND")]
    # Their upright boxes overlap by most of their area; none is taken for a second reading of another.
    page = np.full((1000, 1000, 3), 250, np.uint8)
    blocks = blocks_of(page, lines, without_spaces=False)
    assert len(blocks) == 1
    assert blocks[0]["text"] == "FIRST SECOND THIRD" and blocks[0]["angle"] == angle
    # Each line keeps its glyph quadrilateral, which its mask and its translation follow.
    assert [line["quad"] for line in blocks[0]["lines"]] == [line["quad"] for line in sorted(lines, key=lambda l: l["box"][1])]


def test_lines_at_clearly_different_angles_are_not_one_block():
    lines = [_tilted_line(0, 20.0), _tilted_line(1, 2.0)]
    assert len(group_lines(lines)) == 2


def _columns_page(columns, vertical, step=1.05, pitch=1.15, size=26, ruby=None, frame=None, ruby_gap=1):
    """A page of CJK text set in a grid: columns right to left, or the same strings as lines; with
    a frame, in a white box of that outline over coloured art."""
    page = Image.new("RGB", (600, 600), (255, 255, 255))
    draw = ImageDraw.Draw(page)
    if frame:
        draw.rectangle((0, 0, 600, 600), fill=(236, 232, 224))
        draw.rectangle((0, 280, 600, 600), fill=(120, 190, 235))
        draw.rectangle(frame, fill=(255, 255, 255), outline=(0, 0, 0), width=3)
    face = ImageFont.truetype(NOTO_CJK, size, index=2)
    for index, text in enumerate(columns):
        for position, char in enumerate(text):
            along, across = 50 + position * size * step, 50 + index * size * pitch
            x, y = (500 - across, along) if vertical else (along, across)
            draw.text((x, y), char, font=face, fill=(0, 0, 0))
    if ruby:
        small = ImageFont.truetype(NOTO_CJK, int(size * 0.45), index=2)
        for position, char in enumerate(ruby):
            draw.text((450 + size + ruby_gap, 50 + position * small.size), char, font=small, fill=(0, 0, 0))
    return np.asarray(page)


def test_close_columns_split_and_lines_of_a_grid_do_not():
    texts = ["与此同时在老港口", "每个人都在等待暴", "风雨的到来灯塔的"]
    columns = text_columns.columns_of(_columns_page(texts, True), (300, 40, 560, 280))
    assert columns is not None and len(columns) == 3 and not any(column.ruby for column in columns)
    assert columns[0].box[0] > columns[1].box[0] > columns[2].box[0]  # right to left
    assert text_columns.columns_of(_columns_page(texts, False), (40, 40, 280, 160)) is None
    # An area a little short of the columns' last characters keeps them.
    columns = text_columns.columns_of(_columns_page(texts, True), (300, 40, 560, 245))
    assert [column.box[3] for column in columns] == [245, 245, 245]


@pytest.mark.parametrize("area", [
    (360, 35, 497, 290),  # the area reaches onto the frame's right and bottom edges
    (350, 20, 520, 300),  # and beyond them, over the art
])
def test_close_columns_in_a_frame_the_area_reaches_over_split(area):
    texts = ["与此同时在老港口", "每个人都在等待暴", "风雨的到来灯塔的"]
    page = _columns_page(texts, True, frame=(370, 30, 497, 293))
    columns = text_columns.columns_of(page, area)
    assert columns is not None and len(columns) == 3 and not any(column.ruby for column in columns)


@pytest.mark.parametrize("ruby_gap,area,balloon", [
    (1, (400, 40, 560, 200), None),
    # Furigana set close beside its column, which is no wider for it.
    (0, (400, 40, 560, 200), None),
    # A narrow balloon whose outline the area reaches over.
    (1, (360, 30, 560, 200), (365, -10, 550, 240)),
])
def test_furigana_beside_a_column_is_found_as_such(ruby_gap, area, balloon):
    page = _columns_page(["嵐が来る", "前に行こう"], True, pitch=1.6, ruby="あらし", ruby_gap=ruby_gap)
    if balloon:
        page = Image.fromarray(page)
        ImageDraw.Draw(page).ellipse(balloon, outline=(0, 0, 0), width=3)
        page = np.asarray(page)
    columns = text_columns.columns_of(page, area)
    assert columns is not None and [column.ruby for column in columns] == [True, False, False]
    assert text_columns.ruby_beside(columns[0].box, [columns[1].box])


def test_rows_the_detector_found_along_a_square_grid_stay_lines():
    from pipeline.detected_lines import _split_columns
    from pipeline.text_detector import Line

    # Horizontal text as tight as its characters: seen from above its ink falls into columns too.
    texts = ["与此同时在老港口", "每个人都在等待暴", "风雨的到来灯塔的"]
    page = _columns_page(texts, False, step=1.05, pitch=1.05, size=30)
    rows = [Line(np.float32([[50, y0], [300, y0], [300, y1], [50, y1]]), 0.9) for y0, y1 in ((58, 90), (88, 122), (122, 153))]
    lines, rubies = _split_columns(page, rows)
    assert lines == rows and rubies == []


def _hangul_line(text, word_gap, size=32, tracking=0.0):
    """A gray line picture of Korean set syllable by syllable, words word_gap of the size apart and
    syllables tracking of it closer or further."""
    face = ImageFont.truetype(NOTO_CJK, size, index=1)
    width = int(sum(face.getlength(char) for char in text) + word_gap * size * text.count(" ")) + 2 * size
    image = Image.new("L", (width, 2 * size), 255)
    draw, x = ImageDraw.Draw(image), size
    for char in text:
        if char == " ":
            x += word_gap * size
            continue
        draw.text((x, size // 2), char, font=face, fill=0)
        x += face.getlength(char) + tracking * size
    return np.asarray(image)


# (drawn, word gap, read, spaced, tracking)
KOREAN_LINES = [
    # Tesseract's syllable boxes split a word and join two: the ink's steps tell.
    ("폭풍이 다가오고 있어요.", 0.25, "폭풍이 다가 오 고있어요.", "폭풍이 다가오고 있어요.", 0.0),
    ("그날 밤 무슨 일이", 0.25, "그날밤무슨일이", "그날 밤 무슨 일이", 0.0),
    # Tight lettering: word gaps of a sixth of the size.
    ("해가 지기 전에", 0.16, "해가지기전에", "해가 지기 전에", 0.0),
    # A syllable read that the ink does not show (or missed): the spaces stay as read.
    ("내가 말했잖아요.", 0.25, "내가 말 했잖아아요.", "내가 말 했잖아아요.", 0.0),
    # Spaces beside other characters stay as read, but none before closing marks.
    ("그 무렵, 오래된", 0.25, "그무렵, 오래된", "그 무렵, 오래된", 0.0),
    ("오래된 항구에서는……", 0.25, "오래된 항구에서는 ……", "오래된 항구에서는……", 0.0),
    # Quotes open as often as they close, and signs stand between words: their spaces stay.
    ('그가 말했다 "안녕"', 0.25, '그가 말했다 "안녕"', '그가 말했다 "안녕"', 0.0),
    ("김 & 이", 0.25, "김 & 이", "김 & 이", 0.0),
    # Tracked so tight that a syllable's last vowel touches the next syllable's ink.
    ("폭풍이 다가오고 있어요.", 0.2, "폭풍이다가오고있어요.", "폭풍이 다가오고 있어요.", -0.1),
    ("내가 말했잖아요.", 0.2, "내가말했잖아요.", "내가 말했잖아요.", -0.1),
]
# Word gaps narrower than the room a syllable leaves beside its ink need the reference faces.
PLACED_KOREAN_LINES = [
    # Word gaps of an eighth of the size, narrower than the room 요 or 이 leaves beside its ink, and
    # touching syllables: each syllable is placed by its drawing, not by its ink's middle.
    ("해가 지기 전에 찾아야 해요.", 0.12, "해가지기전에찾아야해요.", "해가 지기 전에 찾아야 해요.", -0.05),
    ("찾아야 해요.", 0.12, "찾아야해요.", "찾아야 해요.", 0.0),
    ("있었는지 아무도 몰라요.", 0.16, "있었는지 아무도 몰 라요.", "있었는지 아무도 몰라요.", -0.08),
    ("그럼 지금 바로 출발해요!", 0.14, "그럼 지금 바로 출발해 요!", "그럼 지금 바로 출발해요!", -0.08),
    # Short words: half the steps or more are word steps, and the usual step is still the one within words.
    ("그날 밤 무슨 일이", 0.12, "그날밤무슨일이", "그날 밤 무슨 일이", -0.03),
]


@pytest.mark.parametrize("drawn,word_gap,read,expected,tracking", KOREAN_LINES + PLACED_KOREAN_LINES)
def test_korean_word_spaces_come_from_the_steps_between_syllables(drawn, word_gap, read, expected, tracking):
    assert hangul_spaces.spaced(read, _hangul_line(drawn, word_gap, tracking=tracking)) == expected


@pytest.mark.parametrize("drawn,word_gap,read,expected,tracking", KOREAN_LINES)
def test_korean_word_spaces_without_the_reference_faces_come_from_the_ink_cells(
        monkeypatch, drawn, word_gap, read, expected, tracking):
    monkeypatch.setattr(hangul_places, "FACES", ("/nonexistent/missing-face.ttc",))
    assert hangul_spaces.spaced(read, _hangul_line(drawn, word_gap, tracking=tracking)) == expected


def _hand_lettered_hangul_line(text, word_gap, letters, size=32, tracking=0.0):
    """A gray line picture of Korean lettered by hand: each syllable drawn at its own size from its pen
    position, turned about its middle and raised, by the (scale, degrees, raise) of letters in turn."""
    bold = NOTO_CJK.replace("Regular", "Bold")
    face = ImageFont.truetype(bold, size, index=1)
    image = Image.new("L", (int(len(text) * 1.2 * size) + 2 * size, 2 * size), 255)
    x, drawn = size, 0
    for char in text:
        if char == " ":
            x += word_gap * size
            continue
        scale, degrees, raised = letters[drawn % len(letters)]
        drawn += 1
        tile = Image.new("L", (2 * size, 2 * size), 0)
        letter = ImageFont.truetype(bold, int(round(size * scale)), index=1)
        ImageDraw.Draw(tile).text((size / 2, size / 2), char, font=letter, fill=255)
        tile = tile.rotate(degrees, resample=Image.BICUBIC, center=(size, size))
        image.paste(0, (int(x - size / 2), int(-raised * size)), tile)
        x += face.getlength(char) + tracking * size
    return np.asarray(image)


GROWING = [(1.05, 0, 0), (0.95, 0, 0)]
SHRINKING = [(0.95, 0, 0), (1.05, 0, 0)]
TURNED = [(1.0, 4, 0.04), (1.0, -4, -0.04)]
SIZED_AND_TURNED = [(1.05, 4, 0.04), (0.95, -4, -0.04), (1.0, 3, 0.0)]
SMALL_LOW_BIG_HIGH = [(0.95, -4, 0.04), (1.05, 4, -0.04)]


# A syllable drawn 5 % larger or smaller, turned 4 degrees or raised moves its ink by half a narrow
# word gap: only its drawing matched at its own size and angle shows where its square is.
@pytest.mark.parametrize("drawn,word_gap,letters,tracking", [
    ("있었는지 아무도 몰라요.", 0.12, SHRINKING, -0.05),
    ("폭풍이 다가오고 있어요.", 0.12, SHRINKING, 0.0),
    ("내가 말했잖아요.", 0.12, GROWING, 0.0),
    ("꽉 잡아요!", 0.12, TURNED, 0.0),
    ("그럼 지금 바로 출발해요!", 0.12, SIZED_AND_TURNED, 0.0),
    ("그럼 지금 바로 출발해요!", 0.15, SMALL_LOW_BIG_HIGH, 0.0),
])
def test_hand_lettered_korean_word_spaces_come_from_each_syllables_own_size_and_angle(
        drawn, word_gap, letters, tracking):
    picture = _hand_lettered_hangul_line(drawn, word_gap, letters, tracking=tracking)
    assert hangul_spaces.spaced(drawn.replace(" ", ""), picture) == drawn


# Type of one size, as captions and lettering over coloured grounds are set: each syllable's drawing
# matches at other sizes nearly as well, and a size taken on that moves it by a narrow word gap. A
# comma reaches below the syllables: the line's ink is taller than their size.
@pytest.mark.parametrize("drawn,size,word_gap", [
    ("지도를 어디에", 22, 0.25),
    ("오래된 항구에서는……", 28, 0.25),
    ("두었어요?", 24, 0.25),
    ("그 무렵, 오래된", 33, 0.2),
    ("그 무렵, 지도를 어디에", 32, 0.2),
])
def test_korean_type_of_one_size_is_placed_at_the_lines_own_size(drawn, size, word_gap):
    read = drawn.replace(" ", "").replace(",", ", ")
    assert hangul_spaces.spaced(read, _hangul_line(drawn, word_gap, size=size)) == drawn


# Clean small type, no grain about it: its ink cells separate cleanly and place it more steadily than
# drawings, and a word gap of a fifth of 13 pixels is under the pixel and a half grain would ask for.
@pytest.mark.parametrize("drawn,size,word_gap", [
    ("폭풍이 다가오고 있어요.", 13, 0.2),
    ("지도를 어디에 두었어요?", 13, 0.2),
    ("폭풍이 다가오고 있어요.", 14, 0.125),
    ("해가 지기 전에 지도를", 14, 0.2),
    ("그날 밤 무슨 일이", 16, 0.16),
    ("해가 지기 전에 지도를", 18, 0.16),
])
def test_clean_small_korean_type_keeps_its_narrow_word_gaps(drawn, size, word_gap):
    assert hangul_spaces.spaced(drawn.replace(" ", ""), _hangul_line(drawn, word_gap, size=size)) == drawn


def test_korean_lines_of_many_heights_do_not_grow_memory():
    # A long-running service sees every line height; a face or drawing kept per height adds megabytes each.
    def resident():
        with open("/proc/self/statm") as statm:
            return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")
    hangul_spaces.spaced("그날밤무슨일이", _hangul_line("그날 밤 무슨 일이", 0.25))
    before = resident()
    for size in range(24, 104, 2):
        assert hangul_spaces.spaced("그날밤무슨일이", _hangul_line("그날 밤 무슨 일이", 0.25, size=size)) == "그날 밤 무슨 일이"
    assert resident() - before < 60 * 2 ** 20


def test_a_textured_line_keeps_its_korean_spaces_as_read():
    # Hatching's thin strokes are thousands of runs of ink, no syllable cells.
    hatching = np.full((40, 20000), 255, np.uint8)
    hatching[:, ::3] = 0
    read = "그날 밤 무슨 일이 " * 20
    assert hangul_spaces.spaced(read, hatching) == read


# (drawn, size): a line of some two hundred syllables, and five syllables of display type.
COSTLY_KOREAN_LINES = [
    (" ".join(["폭풍이 다가오고 있어요", "그날 밤 무슨 일이"] * 12), 32),
    ("그날 밤 무슨", 400),
]


@pytest.mark.parametrize("drawn,size", COSTLY_KOREAN_LINES)
def test_a_long_or_large_korean_line_is_spaced_within_a_bounded_time(drawn, size):
    # Matching drawings costs with every syllable and steeply with the square: a page has about three seconds.
    picture = _hangul_line(drawn, 0.25, size=size)
    started = time.process_time()
    assert hangul_spaces.spaced(drawn.replace(" ", ""), picture) == drawn
    assert time.process_time() - started < 1.2


def test_a_korean_line_whose_picture_cannot_be_measured_keeps_its_text_as_read():
    picture = np.stack([_hangul_line("그날 밤 무슨 일이", 0.25)] * 3, axis=-1)
    assert hangul_spaces.spaced("그날밤 무슨일이", picture) == "그날밤 무슨일이"
