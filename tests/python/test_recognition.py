import os

import numpy as np
import pytest

from pages import background, character_error_rate, make_balloon_page, make_page
from pipeline.line_grouping import full_width_punctuation, group_lines, join_lines


def _found_text(blocks, lang):
    separator = " " if lang == "en" else ""
    return separator.join(block["text"] for block in blocks)


def _truth(page):
    return (" " if page.lang == "en" else "").join(page.text)


HORIZONTAL_CASES = [
    (lang, kind, dark)
    for lang in ("en", "zh", "cht", "jp", "kor")
    for kind, dark in (("plain", False), ("gradient", True), ("noise", False))
]


@pytest.mark.parametrize("lang,kind,dark", HORIZONTAL_CASES)
def test_horizontal_text_is_read_with_few_errors(recogniser, lang, kind, dark):
    page = make_page(lang, kind, dark)
    blocks = recogniser.recognise(page.image, lang)
    assert character_error_rate(_truth(page), _found_text(blocks, lang), lang) < 0.05


@pytest.mark.parametrize("lang", ["en", "cht", "kor"])
def test_outlined_text_is_read(recogniser, lang):
    page = make_page(lang, "gradient", outlined=True)
    blocks = recogniser.recognise(page.image, lang)
    assert character_error_rate(_truth(page), _found_text(blocks, lang), lang) < 0.08


@pytest.mark.parametrize("lang,kind", [("jp", "plain"), ("zh", "noise")])
def test_vertical_text_uses_the_vertical_model(recogniser, lang, kind):
    page = make_page(lang, kind, vertical=True)
    blocks = recogniser.recognise(page.image, lang)
    assert blocks and all(block["vertical"] for block in blocks)
    assert character_error_rate(_truth(page), _found_text(blocks, lang), lang) < 0.1


def test_lines_are_grouped_into_balloon_sized_blocks_in_reading_order(recogniser):
    page = make_page("en", "plain")
    blocks = recogniser.recognise(page.image, "en")
    assert [len(block["lines"]) for block in blocks] == [len(b["lines"]) for b in page.blocks]
    for found, truth in zip(blocks, page.blocks):
        x0, y0, x1, y1 = found["box"]
        tx0, ty0, tx1, ty1 = truth["box"]
        assert abs(x0 - tx0) < 20 and abs(y0 - ty0) < 30 and abs(x1 - tx1) < 20
        assert found["text"] == truth["text"]
    assert blocks[0]["textColor"] == "#19191e"


def test_balloons_side_by_side_stay_apart_over_busy_artwork(recogniser):
    page, _ = make_balloon_page()
    blocks = recogniser.recognise(page.image, "zh")
    assert sorted(block["text"] for block in blocks) == sorted(page.text)


@pytest.mark.parametrize("kind,dark", [("plain", False), ("gradient", True), ("noise", False)])
def test_a_page_without_text_gives_no_blocks(recogniser, kind, dark):
    assert recogniser.recognise(background(kind, (800, 600), dark, seed=7), "en") == []


def test_a_language_without_a_model_falls_back_to_latin_recognition(recogniser):
    page = make_page("en", "plain")
    blocks = recogniser.recognise(page.image, "xx")
    assert character_error_rate(_truth(page), _found_text(blocks, "en"), "en") < 0.05


def test_line_texts_join_by_script():
    assert join_lines(["We need it", "before sun-", "set."], without_spaces=False) == "We need it before sunset."
    assert join_lines(["你把地图", "放在哪里了"], without_spaces=True) == "你把地图放在哪里了"


@pytest.mark.parametrize("read, expected", [
    ("你好?我很好!OK?", "你好？我很好！OK?"),
    ("しっかりつかまって !", "しっかりつかまって！"),  # the space Tesseract sets between its words
    ("嵐が近づいている.", "嵐が近づいている。"),
    ("行こう  !?", "行こう！？"),
    ("値段は3.5元です.", "値段は3.5元です。"),  # a decimal point stays
    ("OK. 行こう", "OK. 行こう"),  # a Latin word's marks stay
    ("港では...", "港では..."),  # an ellipsis is not three full stops
    ("我 和 你", "我 和 你"),
])
def test_marks_after_chinese_and_japanese_characters_are_full_width(read, expected):
    assert full_width_punctuation(read) == expected


def test_group_lines_keeps_distant_and_differently_sized_lines_apart():
    def line(box, size=40, vertical=False):
        return {"box": box, "size": size, "vertical": vertical}

    lines = [line((100, 100, 500, 140)), line((120, 150, 480, 190)),  # one balloon
             line((100, 600, 500, 640)),  # far below
             line((110, 200, 490, 300), size=100),  # a title of another size
             line((1200, 100, 1240, 500, ), vertical=True), line((1150, 100, 1190, 450), vertical=True)]
    groups = group_lines(lines)
    sizes = sorted(len(group) for group in groups)
    assert sizes == [1, 1, 2, 2]
    vertical = next(group for group in groups if group[0]["vertical"])
    assert [l["box"][0] for l in vertical] == [1200, 1150]  # right to left


def test_a_weak_line_joins_a_block_read_well_and_alone_is_dropped():
    from pipeline.recognition import blocks_of

    def line(box, text, conf, weak=False):
        return {"box": box, "text": text, "conf": conf, "vertical": False, "size": 30, "polarity": "dark",
                "weak": weak}

    page = np.full((600, 800, 3), 250, np.uint8)
    blocks = blocks_of(page, [line((100, 100, 300, 130), "与此同时，", 95.0),
                              line((100, 140, 290, 170), "在", 80.0, weak=True),  # a rare character missed
                              line((500, 400, 560, 430), "", 0.0, weak=True)], without_spaces=True)
    assert len(blocks) == 1
    block = blocks[0]
    # Its ink goes with the block; the well-read line alone tells the block's confidence.
    assert block["box"] == [100, 100, 300, 170] and len(block["lines"]) == 2
    assert block["text"] == "与此同时，在" and block["conf"] == 95.0


@pytest.mark.parametrize("learned", [False, True])
def test_a_language_model_tesseract_cannot_load_spoils_only_its_own_pages(monkeypatch, tmp_path, learned):
    from pipeline import tesseract_api
    from pipeline.recognition import Recogniser

    models_dir = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(__file__))), "python", "models")
    if learned:
        if not os.path.isfile(os.path.join(models_dir, "ppocr", "det.onnx")):
            pytest.skip("text models not installed (setup/models/install.sh)")
        monkeypatch.setenv("QUORVIN_MODELS_DIR", models_dir)
    for model in ("eng", "jpn"):
        os.symlink(os.path.join(tesseract_api.tessdata_dir(), model + ".traineddata"),
                   tmp_path / (model + ".traineddata"))
    (tmp_path / "jpn_vert.traineddata").write_bytes(b"not a model" * 100)
    monkeypatch.setenv("TESSDATA_PREFIX", str(tmp_path))
    logged = []
    recogniser = Recogniser(logged.append)
    recogniser.warm_up(["en", "jp"])
    assert any("jpn_vert" in line for line in logged)
    page = make_page("en", "plain", False)
    assert character_error_rate(_truth(page), _found_text(recogniser.recognise(page.image, "en"), "en"), "en") < 0.05


def test_character_error_rate_counts_edits():
    assert character_error_rate("abcd", "abed", "en") == 0.25
    assert character_error_rate("你 好", "你好", "zh") == 0.0
    assert np.isclose(character_error_rate("abc", "", "en"), 1.0)


@pytest.mark.parametrize("height,width", [(1, 40000), (40000, 1), (30, 20000), (1200, 1600), (8000, 800)])
def test_the_detector_never_sees_a_huge_or_endless_picture(height, width):
    from pipeline.text_detector import MAX_PIXELS, MAX_SIDE, SHAPES, SIZE_STEP, TextDetector

    scale, scaled_h, scaled_w, padded_h, padded_w = TextDetector.padded_shape(height, width)
    assert max(padded_h, padded_w) <= MAX_SIDE and scaled_h * scaled_w <= MAX_PIXELS
    assert (padded_h, padded_w) in SHAPES or (padded_h % SIZE_STEP == 0 and padded_w % SIZE_STEP == 0)
    assert padded_h >= scaled_h and padded_w >= scaled_w


def test_a_column_is_read_without_its_neighbours_strokes_and_laid_in_a_row():
    from pipeline.detected_lines import own_strokes, relaid_column

    column = np.full((130, 40), 255, np.uint8)
    column[10:40, 6:34] = 0           # one square character
    column[50:58, 6:34] = 0           # a character of two strokes (二) ...
    column[70:78, 6:34] = 0
    column[95:125, 10:30] = 0         # and a narrower one
    neighbour = column.copy()
    neighbour[20:60, 0:3] = 0         # the edge of the next column
    assert np.array_equal(own_strokes(neighbour, vertical=True, margin=6), column)
    row = relaid_column(column)
    assert row.shape[0] == 30
    inked = np.nonzero((row < 160).any(axis=0))[0]
    assert np.count_nonzero(np.diff(inked) > 1) == 2  # three characters side by side
    assert relaid_column(np.full((50, 20), 255, np.uint8)) is None


def test_a_line_is_read_by_the_network_without_its_neighbours_and_on_clear_ground_beside_its_ends():
    from pipeline.detected_lines import OWN_ROW_PAD, SIDE_ROOM, _learned_picture
    from pipeline.glyphs import RegionContrast

    ground = np.full((40, 120, 3), (200, 180, 150), np.uint8)
    line = ground.copy()
    line[12:28, 3:20] = 30      # the line's letters, the first hard by the crop's edge
    line[12:28, 24:110] = 30
    line[0:3, 40:44] = 30       # a descender of the line above, cut by the crop
    line[37:40, 70:73] = 30     # an ascender of the line below
    picture, strokes = _learned_picture(RegionContrast(line, (0, 0, 120, 40), pad=5), margin=6)
    room = int(round(SIDE_ROOM * 16))
    assert picture.shape == (40, 120 + room - 3, 3) and strokes.shape == picture.shape[:2]
    # The neighbours' strokes and the rows beyond the line's own are ground; its own strokes stay,
    # after ground carried on before its first letter.
    pad = max(2, int(round(OWN_ROW_PAD * 16)))
    shift = room - 3
    assert (picture[:12 - pad] == (200, 180, 150)).all() and (picture[28 + pad:] == (200, 180, 150)).all()
    assert (picture[:, :shift] == (200, 180, 150)).all()
    assert np.array_equal(picture[12 - pad:28 + pad, shift:], line[12 - pad:28 + pad])
    assert strokes[12:28].any() and not strokes[:12].any() and not strokes[28:].any()


def test_a_line_on_a_grainy_ground_is_read_as_cut():
    # A flat patch of the fitted ground beside the grain would show an edge the network reads as a mark.
    from pipeline.detected_lines import _learned_picture
    from pipeline.glyphs import RegionContrast

    rng = np.random.default_rng(0)
    line = np.clip(np.full((40, 120, 3), 200.0) + rng.normal(0, 30, (40, 120, 1)), 0, 255).astype(np.uint8)
    line[12:28, 3:20] = 30
    line[12:28, 24:110] = 30
    line[0:3, 40:44] = 30
    picture, strokes = _learned_picture(RegionContrast(line, (0, 0, 120, 40), pad=5), margin=6)
    assert np.array_equal(picture, line) and strokes[12:28].any() and not strokes[:3, 40:44].any()


@pytest.mark.parametrize("first,second,chosen", [
    (("Nobodyknowswhat", 99.6), ("Nobody knows what", 97.9), "Nobody knows what"),
    (("Nobody knows what", 90.0), ("Nobody knowswhat", 97.0), "Nobody knows what"),
    (("Hold on tight!", 80.0), ("Hoid on tiqht!", 60.0), "Hold on tight!"),
    (("Hoid on tiqht!", 60.0), ("Hold on tight!", 80.0), "Hold on tight!"),
    (("···", 96.9), ("I told you so.", 96.7), "I told you so."),
    (("I told you so.", 96.7), ("", 96.9), "I told you so."),
    (("...", 96.9), ("", 12.0), "..."),
])
def test_of_two_readings_the_surer_with_letters_is_kept_and_spaces_are_never_dropped(first, second, chosen):
    from pipeline.detected_lines import _surer

    assert _surer(first, second)[0] == chosen


@pytest.mark.parametrize("height,width,network", [
    (1200, 1600, (864, 1120)), (1600, 1200, (1120, 864)),  # comic pages
    (2400, 1080, (1664, 864)), (2532, 1170, (1664, 864)), (1334, 750, (1664, 864)),  # phone screenshots
    (1080, 1920, (864, 1664)), (600, 800, (960, 960)), (1000, 1000, (960, 960)), (2000, 2000, (960, 960)),
    (100, 100, (320, 320)),  # a far smaller pass than any network kept ready
    (800, 3200, (640, 2240)),  # would shrink too much to fit one
])
def test_common_pages_share_the_networks_kept_ready(height, width, network):
    from pipeline.text_detector import MAX_PIXELS, MAX_SIDE, TextDetector

    scale, scaled_h, scaled_w, padded_h, padded_w = TextDetector.padded_shape(height, width)
    assert (padded_h, padded_w) == network and scaled_h <= padded_h and scaled_w <= padded_w
    # Fitting a shared network costs the text at most a tenth of its size.
    assert scale >= 0.9 * min(1.0, (MAX_PIXELS / (height * width)) ** 0.5, MAX_SIDE / max(height, width))


def _korean_line(text, size, bold=False):
    from PIL import Image, ImageDraw, ImageFont

    from pipeline import hangul_syllables

    face = ImageFont.truetype(hangul_syllables.FACES[bold], size, index=hangul_syllables.KOREAN_FACE)
    width = int(ImageDraw.Draw(Image.new("L", (1, 1))).textlength(text, font=face))
    picture = Image.new("L", (width + 2 * size, 2 * size), 255)
    ImageDraw.Draw(picture).text((size, size // 3), text, font=face, fill=0)
    return np.asarray(picture)


@pytest.mark.parametrize("drawn,read,conf,kept", [
    ("꽉", "곽", 30.0, "꽉"),   # not among the syllables the Korean model can put out
    ("렵", "련", 99.0, "렵"),   # a sure reading one letter off
    ("내", "내", 99.0, "내"),   # a right reading stays
    ("■", "곽", 5.0, "곽"),     # no drawing looks like the glyph: the reading stays
])
def test_a_hangul_syllable_read_gives_way_to_a_clearly_closer_drawing(drawn, read, conf, kept):
    from pipeline import hangul_syllables
    from pipeline.tesseract_api import Symbol, Word

    picture = _korean_line(drawn, 36)
    rows, columns = np.nonzero(picture < 160)
    box = (columns.min(), rows.min(), columns.max() + 1, rows.max() + 1)
    word = Word(read, conf, box, [Symbol(read, conf, box)])
    checked = hangul_syllables.checked([word], picture)
    assert checked[0].text == kept
    assert (checked[0] is word) == (kept == read)


@pytest.mark.parametrize("text,bold", [("꽉 막혔어", True), ("꽉 잡고 있어", False)])
def test_korean_lines_read_syllables_the_model_lacks(recogniser, text, bold):
    from pipeline import tesseract_api
    from pipeline.detected_lines import _tesseract_words

    found, _ = _tesseract_words(recogniser.lend_engine, "kor", _korean_line(text, 30, bold),
                                tesseract_api.PSM_SINGLE_LINE, False)
    assert found.replace(" ", "") == text.replace(" ", "")


def _line_picture(text, size=40, face_index=3):
    """A line of Noto Sans CJK (Traditional Chinese by default), dark on white."""
    from PIL import Image, ImageDraw, ImageFont

    face = ImageFont.truetype("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", size, index=face_index)
    width = int(ImageDraw.Draw(Image.new("L", (1, 1))).textlength(text, font=face))
    picture = Image.new("L", (width + 2 * size, 2 * size), 255)
    ImageDraw.Draw(picture).text((size, size // 3), text, font=face, fill=0)
    return np.asarray(picture)


@pytest.mark.parametrize("text,dots_read_as,expected,grain", [
    ("在舊港口……", "~", "在舊港口……", False),      # misread dots
    ("在舊港口……", None, "在舊港口……", False),      # dots dropped by the model
    ("在舊港口……", "……", "在舊港口……", False),     # read right: kept as read
    ("在舊港口……", "…", "在舊港口……", False),      # read as one ellipsis: as many as the dots make
    ("在舊港口……", "…・", "在舊港口……", False),    # read as dots of two kinds
    ("在舊港口……", (".",) * 6, "在舊港口……", False),  # each dot read as a word of its own
    ("在舊港口…", "…", "在舊港口…", False),
    ("在舊港口……", None, "在舊港口……", True),       # specks of a grainy ground all about
    ("在舊港口", None, "在舊港口", False),            # no dots: nothing added
    ("點滴", None, "點滴", False),                    # the dots of letters are no ellipsis
])
def test_runs_of_dots_beside_letters_read_as_ellipses(text, dots_read_as, expected, grain):
    from pipeline import ellipses
    from pipeline.line_grouping import join_words
    from pipeline.tesseract_api import Word

    picture = _line_picture(text).copy()
    if grain:
        rng = np.random.default_rng(5)
        picture[rng.integers(0, picture.shape[0], 300), rng.integers(0, picture.shape[1], 300)] = 0
    letters = text.rstrip("…")
    ink_columns = np.nonzero((picture < 160).any(axis=0))[0]
    letters_end = 40 + int(len(letters) * 40)
    words = [Word(letters, 90.0, (int(ink_columns[0]), 8, letters_end, 72))]
    if dots_read_as is not None:
        readings = (dots_read_as,) if isinstance(dots_read_as, str) else dots_read_as
        edges = np.linspace(letters_end, int(ink_columns[-1]) + 1, len(readings) + 1).astype(int)
        words += [Word(reading, 36.0, (int(left), 30, int(right), 40))
                  for reading, left, right in zip(readings, edges, edges[1:])]
    found = ellipses.with_ellipses(words, picture)
    assert join_words(found) == expected
    # The dots, counted, are as sure as the letters beside them, however unsure the model read them.
    assert all(word.conf == 90.0 for word in found)


@pytest.mark.parametrize("text,dots_read_as,expected", [
    ("在老港口……", ["·", "·", "·"], "在老港口……"),   # dots read as middle dots
    ("在老港口……", [], "在老港口……"),                # dots dropped by the model
    ("在老港口……", ["…", "."], "在老港口……"),        # half read, half a full stop
    ("在老港口……", ["…", "…"], "在老港口……"),        # read right
    ("在老港口", [], "在老港口"),                      # no dots: nothing added
    ("点滴", [], "点滴"),                              # the dots of letters are no ellipsis
])
def test_runs_of_dots_the_learned_recogniser_reads_are_counted_as_ellipses(text, dots_read_as, expected):
    from pipeline import ellipses

    picture = _line_picture(text, face_index=2)
    letters = text.rstrip("…")
    characters = [(char, 40 + 40 * index, 80 + 40 * index) for index, char in enumerate(letters)]
    dots_end = int(np.nonzero((picture < 160).any(axis=0))[0][-1]) + 1
    step = (dots_end - characters[-1][2]) / max(1, len(dots_read_as))
    characters += [(char, characters[-1][2] + step * index, characters[-1][2] + step * (index + 1))
                   for index, char in enumerate(dots_read_as)]
    found = ellipses.in_characters(characters, picture < 160)
    assert "".join(char for char, _, _ in found) == expected


def _dotted_rule(picture, middle):
    for left in range(40, picture.shape[1] - 40, 9):      # under or through the letters, not beside
        picture[middle - 2:middle + 2, left:left + 4] = 0


@pytest.mark.parametrize("text,extra", [
    ("圆周率是3.14左右", None),           # a decimal point
    ("约翰·史密斯来了", None),             # a middle dot between names
    ("好。。。", None),                    # full stops, low and open
    ("来自U.S.A.的人", None),             # Latin abbreviations
    ("他说OK, i.e. 好的", None),
    ("我们走吧", lambda picture: _dotted_rule(picture, 35)),   # a dotted rule through the letters
    ("我们走吧", lambda picture: _dotted_rule(picture, 70)),   # a dotted border under them
])
def test_dots_that_are_no_ellipsis_leave_the_learned_reading_alone(text, extra):
    from PIL import ImageFont
    from pipeline import ellipses

    picture = _line_picture(text, face_index=2).copy()
    if extra is not None:
        extra(picture)
    face = ImageFont.truetype("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 40, index=2)
    edges = [40 + face.getlength(text[:index]) for index in range(len(text) + 1)]
    characters = [(char, left, right) for char, left, right in zip(text, edges, edges[1:]) if char != " "]
    assert ellipses.in_characters(characters, picture < 160) == characters


def test_a_dot_read_beside_an_ellipsis_cut_by_the_picture_is_one_of_its_dots():
    from pipeline import ellipses

    picture = _line_picture("在老港口……", face_index=2)
    dots = np.nonzero((picture[:, 200:] < 160).any(axis=0))[0] + 200
    cut = picture[:, :int(dots[0]) + (int(dots[-1]) - int(dots[0])) * 2 // 3]
    characters = [(char, 40 + 40 * index, 80 + 40 * index) for index, char in enumerate("在老港口")]
    characters += [("·", 200, cut.shape[1] - 6), (".", cut.shape[1] - 6, cut.shape[1] + 4)]
    found = ellipses.in_characters(characters, cut < 160)
    assert "".join(char for char, _, _ in found) == "在老港口……"


def test_traditional_chinese_line_ending_in_an_ellipsis_reads_whole(recogniser):
    from pipeline import tesseract_api
    from pipeline.detected_lines import _tesseract_words

    found, _ = _tesseract_words(recogniser.lend_engine, "chi_tra", _line_picture("與此同時，在舊港口……"),
                                tesseract_api.PSM_SINGLE_LINE, False)
    assert found.endswith("……")


def test_a_mark_in_a_column_sits_at_the_foot_of_its_row_and_a_flat_stroke_stays_centred():
    from pipeline.detected_lines import column_cells, relaid_column

    column = np.full((110, 40), 255, np.uint8)
    column[10:40, 6:34] = 0           # a character
    column[52:58, 6:34] = 0           # 一: flat but as wide as a character
    column[75:85, 8:18] = 0           # 。 set low and left in its cell
    row = relaid_column(column)
    assert len(column_cells(column)[2]) == 3
    ink_rows = [np.nonzero((row[:, x] < 160))[0] for x in range(row.shape[1])]
    marks = [rows for rows in ink_rows if rows.size and rows.size <= 10]
    flat = [rows for rows in ink_rows if rows.size == 6]
    assert marks and max(rows[-1] for rows in marks) == row.shape[0] - 1
    assert flat and all(10 <= rows[0] <= 14 for rows in flat)


@pytest.mark.parametrize("upright,laid,chosen", [
    (("暴風", 94.6), ("暴風雨", 90.0, 3), "暴風雨"),        # a character dropped upright
    (("どこだ2?", 91.6), ("どこだ?", 90.0, 4), "どこだ?"),   # "？" read as two
    (("要來了", 96.5), ("要来了", 95.7, 3), "要來了"),       # as many: the surer
    (("", 0.0), ("嵐が", 30.0, 2), "嵐が"),                  # neither sure: the surer still
    (("地圖", 80.0), ("地圖在哪", 40.0, 3), "地圖"),          # an unsure reading does not count cells
    # A closing "。" read upright as "っ": of two that match, the one ending in a mark where a mark is drawn.
    (("でしよっ", 88.8), ("でしょ。", 82.8, 4, True), "でしょ。"),
    (("でしょっ", 88.8), ("でしょう", 82.8, 4, False), "でしょっ"),
])
def test_of_a_columns_two_readings_the_one_with_a_character_per_cell_wins(upright, laid, chosen):
    from pipeline.detected_lines import _column_reading

    assert _column_reading(upright, *laid)[0] == chosen


@pytest.mark.parametrize("read, cells, first_mark_cell, expected", [
    ("近づいている.。", 7, 6, "近づいている。"),    # one small closing mark read as two
    ("近づいている。.", 7, 6, "近づいている."),    # "." after a kana is set as "。"
    ("近づいている。 .", 7, 6, "近づいている."),   # the two readings set apart by a space
    ("だから言ったでしょ、.", 10, 9, "だから言ったでしょ."),   # the mark that closes a sentence is kept
    ("その頃、古い港では……", 11, 9, "その頃、古い港では……"),  # as many marks as cells of marks
    ("どこだ？！", 5, 3, "どこだ？！"),
    ("近づいている.。", 7, 7, "近づいている.。"),   # no cell of a mark at the foot: nothing to go by
    ("近づいている.。", 8, 7, "近づいている.。"),   # no more characters than cells
])
def test_a_laid_columns_closing_mark_read_twice_is_read_once(read, cells, first_mark_cell, expected):
    from pipeline.detected_lines import _closing_marks_once

    assert _closing_marks_once(read, cells, first_mark_cell) == expected


@pytest.mark.parametrize("symbols,word_conf,marks_alone,kept", [
    ([("嵐", 88.0)], 19.0, True, True),                 # a sure kanji its word doubts
    ([("古", 99.0), ("い", 99.0)], 22.0, True, True),
    ([("s", 89.0)], 26.0, True, False),                 # a Latin guess at strokes
    ([("嵐", 27.0)], 0.0, True, False),                 # unsure
    ([("が", 97.0)], 97.0, True, True),
    ([("嵐", 88.0)], 19.0, False, True),
    # In a line read whole, a mark alone, or one that only repeats or lengthens the character before
    # it, stands for nothing read (a lone "！" boxed apart reads as "ヽ").
    ([("、", 98.0)], 30.0, False, False),
    ([("ヽ", 95.0)], 30.0, False, False),
    ([("ー", 95.0)], 30.0, False, False),
    ([("、", 98.0)], 30.0, True, True),                 # a cell of a column laid in a row
])
def test_a_word_of_sure_cjk_symbols_counts_whatever_its_own_confidence(symbols, word_conf, marks_alone, kept):
    from pipeline.detected_lines import MIN_WORD_CONFIDENCE, _by_symbols
    from pipeline.tesseract_api import Symbol, Word

    word = Word("".join(text for text, _ in symbols), word_conf, (0, 0, 10, 10),
                [Symbol(text, conf, (0, 0, 10, 10)) for text, conf in symbols])
    assert (_by_symbols(word, marks_alone=marks_alone).conf >= MIN_WORD_CONFIDENCE) == kept


@pytest.mark.parametrize("words, kept", [
    ([], ""),
    ([("說", 20.0, 90.0), ("人", 25.0, 88.0)], ""),      # sure strokes with no word read before them
    ([("【", 90.0, 90.0), ("當", 20.0, 90.0)], "【"),    # read before them is a mark alone
    ([("OK", 90.0, 90.0), ("當", 20.0, 90.0)], "OK"),    # ... or Latin letters
    ([("我們", 90.0, 92.0), ("在", 22.0, 95.0), ("舊", 30.0, 88.0)], "我們在舊"),
    ([("我們", 90.0, 92.0), ("s", 26.0, 89.0), ("。", 30.0, 95.0)], "我們"),    # a Latin guess, a mark
    ([("我們", 90.0, 92.0), ("在", 22.0, 70.0)], "我們"),  # unsure
])
def test_a_doubted_traditional_chinese_word_counts_by_its_sure_characters_only_after_a_read_one(words, kept):
    from pipeline.detected_lines import MIN_WORD_CONFIDENCE, _by_symbols_after_read
    from pipeline.tesseract_api import Symbol, Word

    box = (0, 0, 10, 10)
    line = [Word(text, conf, box, [Symbol(char, symbol_conf, box) for char in text])
            for text, conf, symbol_conf in words]
    assert "".join(word.text for word in _by_symbols_after_read(line) if word.conf >= MIN_WORD_CONFIDENCE) == kept


def test_a_columns_box_is_grown_to_the_characters_and_marks_it_stops_short_of():
    from pipeline.text_columns import column_reach

    page = np.full((300, 200, 3), 255, np.uint8)
    for top in (40, 75, 110):
        page[top:top + 30, 90:120] = 0                # three characters down a column
    page[146:154, 92:100] = 0                         # 。 low in the next cell
    assert column_reach(page, (88, 38, 122, 125)) == (38, 154)   # box cut through the last character
    outlined = page.copy()
    outlined[170:174, 20:180] = 0                     # a balloon's edge across the column's end
    assert column_reach(outlined, (88, 38, 122, 155))[1] == 155  # not on to the edge
    far = np.full_like(page, 255)
    far[40:70, 90:120] = 0
    far[130:160, 90:120] = 0                          # the next column of another balloon, far below
    assert column_reach(far, (88, 38, 122, 72)) == (38, 72)


def _ellipsis_column(page):
    for top in (40, 75, 110):
        page[top:top + 30, 90:120] = 0                # three characters down a column
    for middle in (160, 195):                         # "……": dots flat in the middle of two cells
        for left in (93, 103, 113):
            page[middle - 2:middle + 3, left:left + 5] = 0


def _edge_below(page):
    page[178:182, 20:180] = 0                         # a balloon's edge between the two cells


def _character_far_below(page):
    page[158:163, 90:120] = 255
    page[195 - 2:195 + 3] = 255
    page[215:245, 90:120] = 0                         # the next column of another balloon


@pytest.mark.parametrize("extra,zh_ends,bottom,box_bottom", [
    (None, False, 165, 165),             # the usual gap stops between the cells of an ellipsis
    (None, True, 198, 165),              # a simplified Chinese or Japanese column reaches its last dots
    (None, True, 198, 135),              # ... from a box that stops short of both cells of dots
    (_edge_below, True, 165, 165),       # not past a balloon's edge
    (_character_far_below, True, 165, 165),  # nor on to a character more than a cell below
])
def test_a_chinese_or_japanese_column_is_grown_to_its_ellipsis_a_cell_apart(extra, zh_ends, bottom, box_bottom):
    from pipeline import text_columns
    from pipeline.detected_lines import CELL_APART_ENDS, _whole_column
    from pipeline.text_detector import Line

    page = np.full((300, 200, 3), 255, np.uint8)
    _ellipsis_column(page)
    if extra is not None:
        extra(page)
    ends = CELL_APART_ENDS if zh_ends else (text_columns.END_REACH, text_columns.END_GAP)
    line = Line(np.float32([[88, 38], [122, 38], [122, box_bottom], [88, box_bottom]]), 0.9)
    assert _whole_column(page, line, ends).box[3] == pytest.approx(bottom, abs=1)


def _row_page(extra):
    """A level line of three characters, 30 pixels square, and what the case draws beside it."""
    page = np.full((200, 400, 3), 255, np.uint8)
    for left in (40, 75, 110):
        page[50:80, left:left + 30] = 0
    extra(page)
    return page


def _full_stop(page):
    page[70:80, 146:156] = 0
    page[73:77, 149:153] = 255


def _grain(page):
    rng = np.random.default_rng(3)
    for y, x in rng.integers((45, 145), (85, 240), (40, 2)):
        page[y:y + 2, x:x + 2] = 0


def _outline_then_text(page):
    page[:, 150:154] = 0
    page[50:80, 160:190] = 0


def _far_text(page):
    page[50:80, 250:280] = 0


def _full_stop_over_hatching(page):
    _full_stop(page)
    for left in (160, 172):                           # a caption over artwork: hatching cut into pieces
        for step in range(10):
            page[55 + step, left + step] = 0


def _exclamation(page):
    page[52:72, 150:152] = 0                          # a "！" whose bar the threshold thinned
    page[76:80, 150:152] = 0


def _ellipsis(dots):
    def draw(page):
        for index in range(dots):
            page[63:67, 147 + 10 * index:151 + 10 * index] = 0
    return draw


@pytest.mark.parametrize("extra, box, reached", [
    (_full_stop, (38, 48, 142, 82), (38, 156)),           # a 。 past the box's end
    (_full_stop, (72, 48, 125, 82), (40, 156)),           # box cut through the first and last characters
    (_grain, (38, 48, 142, 82), (38, 142)),               # specks of grain are no characters
    (_outline_then_text, (38, 48, 125, 82), (38, 140)),   # a balloon's edge closes the line
    (_far_text, (38, 48, 142, 82), (38, 142)),            # another balloon's line along the same row
    (_full_stop, (110, 20, 142, 82), (110, 142)),         # a column is left to its own reach
    (_ellipsis(3), (38, 48, 142, 82), (38, 171)),         # dots each too small to count, but a run of them
    (_ellipsis(6), (38, 48, 142, 82), (38, 183)),         # "……" running on past the reach: taken up to it
    (_ellipsis(2), (38, 48, 142, 82), (38, 142)),         # two dots are no ellipsis
    (_full_stop_over_hatching, (38, 48, 142, 82), (38, 156)),  # the 。, but no stroke of the artwork's pen
    (_exclamation, (38, 48, 142, 82), (38, 152)),
])
def test_a_level_lines_box_is_grown_to_the_characters_and_marks_it_stops_short_of(extra, box, reached):
    from pipeline.detected_lines import _whole_row
    from pipeline.text_detector import Line

    x0, y0, x1, y1 = box
    line = Line(np.float32([[x0, y0], [x1, y0], [x1, y1], [x0, y1]]), 0.9)
    grown = _whole_row(_row_page(extra), line).box
    assert grown[0] == pytest.approx(reached[0], abs=3) and grown[2] == pytest.approx(reached[1], abs=3)
    assert (grown[1], grown[3]) == (y0, y1)


def test_level_lines_side_by_side_are_not_grown_into_each_other_but_take_their_own_marks():
    from pipeline.detected_lines import _grown_or_as_detected
    from pipeline.text_detector import Line

    def box_line(x0, y0, x1, y1):
        return Line(np.float32([[x0, y0], [x1, y0], [x1, y1], [x0, y1]]), 0.9)

    def next_line(page):
        for left in (150, 185, 220):
            page[50:80, left:left + 30] = 0

    first, second, below = box_line(38, 48, 142, 82), box_line(148, 48, 252, 82), box_line(38, 120, 252, 150)
    read = _grown_or_as_detected(_row_page(next_line), lambda line: {"box": line.box, "weak": False},
                                 [first, second, below])
    assert [read(line)["box"] for line in (first, second)] == [first.box, second.box]
    # a closing mark the detector boxed on its own is still the line's
    stop = box_line(144, 68, 158, 82)
    read = _grown_or_as_detected(_row_page(_full_stop), lambda line: {"box": line.box, "weak": False}, [first, stop])
    assert read(first)["box"][2] == pytest.approx(156, abs=3)


@pytest.mark.parametrize("grown_reading, kept", [
    ({"text": "與此同時，", "weak": False}, "grown"),
    ({"text": "", "weak": True}, "as detected"),   # small lettering on grain reads as nothing once grown
    (None, "as detected"),
])
def test_a_grown_line_that_reads_as_nothing_is_read_as_detected(grown_reading, kept):
    from pipeline.detected_lines import _grown_or_as_detected
    from pipeline.text_detector import Line

    line = Line(np.float32([[38, 48], [142, 48], [142, 82], [38, 82]]), 0.9)
    detected = {"text": "與此同時，", "weak": False}

    def read(candidate):
        return grown_reading if candidate.box[2] > 150 else detected

    reading = _grown_or_as_detected(_row_page(_full_stop), read, [line])(line)
    assert reading is (grown_reading if kept == "grown" else detected)


def _kana_row(text, face_file, size=40):
    """A row of text drawn one character per cell (as a column's characters are laid), and the cells."""
    from PIL import Image, ImageDraw, ImageFont

    face = ImageFont.truetype(face_file, size, index=0)
    cell = size + size // 4
    picture = Image.new("L", (cell * len(text) + size, 2 * size), 255)
    for index, char in enumerate(text):
        ImageDraw.Draw(picture).text((size // 2 + index * cell, size // 2), char, font=face, fill=0)
    return np.asarray(picture), [(size // 2 + index * cell, 0, size // 2 + (index + 1) * cell, 2 * size)
                                 for index in range(len(text))]


@pytest.mark.parametrize("drawn, read, expected", [
    ("だから言ったでしょ", "だから言つたでしよ", "だから言ったでしょ"),
    ("しっかりつかまって", "しつかりつかまつて", "しっかりつかまって"),  # full-size つ stays
    ("シャツを着た", "シヤツを着た", "シャツを着た"),
    ("あっ", "あつ", "あつ"),  # one other character tells no size
    ("イタリア", "イタリア", "イタリア"),
    ("ヨットに乗る", "ヨツトに乗る", "ヨツトに乗る"),  # a kana whose size cannot be told in every face stays
    ("つ.", "つ.", "つ."),
])
@pytest.mark.parametrize("face", ["NotoSansCJK-Regular.ttc", "NotoSerifCJK-Regular.ttc", "NotoSansCJK-Bold.ttc"])
def test_a_kana_clearly_smaller_than_its_neighbours_is_the_small_form(drawn, read, expected, face):
    from pipeline import small_kana
    from pipeline.tesseract_api import Symbol, Word

    image, cells = _kana_row(drawn, os.path.join("/usr/share/fonts/opentype/noto", face))
    symbols = [Symbol(char, 90.0, cell) for char, cell in zip(read, cells)]
    words = small_kana.checked([Word(read, 90.0, (0, 0, image.shape[1], image.shape[0]), symbols)], image)
    assert "".join(word.text for word in words) == expected


@pytest.mark.parametrize("kind,seed,box,expected", [
    ("clean balloons", 1, (1166, 859, 1231, 896), "嵐が"),  # a rare kanji first
    ("screentone", 0, (324, 871, 525, 909), "今すぐ行こう！"),  # the line's last characters
    ("captions", 7, (373, 186, 587, 248), "それじゃあ"),  # a mark alone read surely is not the line's reading
])
def test_japanese_characters_read_surely_count_in_a_word_read_weakly(recogniser, kind, seed, box, expected):
    # The lines as the detector boxes them on these pages.
    from comic_pages import make_comic_page
    from pipeline.detected_lines import _read_line
    from pipeline.text_detector import Line

    x0, y0, x1, y1 = box
    line = Line(np.float32([[x0, y0], [x1, y0], [x1, y1], [x0, y1]]), 0.99)
    found = _read_line(make_comic_page("jp", kind, seed).image, line, "jp", None, recogniser.lend_engine, "jpn",
                       "jpn_vert")
    assert full_width_punctuation(found["text"]) == expected


@pytest.mark.parametrize("kind,seed,corners,characters", [
    # The line's last characters, each its own word at a low confidence.
    ("sizes over noise", 2, [(1006.0, 832.4), (1286.0, 834.7), (1285.5, 894.4), (1005.5, 892.0)],
     "與此同時"),
    ("sizes over noise", 5, [(1073.5, 280.6), (1235.1, 280.6), (1235.1, 307.9), (1073.5, 307.9)],
     "我早就告訴過你"),
    # Grain's strokes read surely after a mark alone are not a reading ("【當及3").
    ("captions", 15, [(1118.3, 592.6), (1207.4, 592.6), (1207.4, 618.9), (1118.3, 618.9)], ""),
])
def test_traditional_chinese_characters_read_surely_count_after_a_word_read_as_it_stands(recogniser, kind, seed,
                                                                                       corners, characters):
    # The lines exactly as the detector boxes them on these pages: a pixel off changes Tesseract's words.
    from comic_pages import make_comic_page
    from pipeline.detected_lines import _read_line
    from pipeline.text_detector import Line

    line = Line(np.float32(corners), 0.99)
    found = _read_line(make_comic_page("cht", kind, seed).image, line, "cht", None, recogniser.lend_engine,
                       "chi_tra", "chi_tra_vert")
    assert "".join(char for char in found["text"] if char.isalpha()) == characters


@pytest.mark.parametrize("seed, line, marks, expected", [
    # The detector's box stops before the ellipsis and boxes its dots apart; cut short, 古 reads as 占.
    (2, (277, 310, 478, 354), (469, 322, 520, 339), "古い港では……"),
    # ... and ends before the closing "！".
    (2, (1069, 310, 1296, 356), None, "今すぐ行こう！"),
])
def test_a_japanese_line_is_read_with_the_marks_its_box_stops_short_of(recogniser, seed, line, marks, expected):
    from comic_pages import make_comic_page
    from pipeline.detected_lines import _grown_or_as_detected, _read_line
    from pipeline.text_detector import Line

    def box_line(x0, y0, x1, y1):
        return Line(np.float32([[x0, y0], [x1, y0], [x1, y1], [x0, y1]]), 0.99)

    image = make_comic_page("jp", "textured grounds", seed).image
    detected = [box_line(*line)] + ([box_line(*marks)] if marks else [])
    read = _grown_or_as_detected(
        image, lambda candidate: _read_line(image, candidate, "jp", None, recogniser.lend_engine, "jpn", "jpn_vert"),
        detected)
    assert full_width_punctuation(read(detected[0])["text"]) == expected


@pytest.mark.parametrize("drawn, read, expected", [
    ("しょ", ["し", "よ", "ょ"], "しょ"),  # one glyph read as both forms
    ("でしょう", ["で", "し", "ょ", "よ", "う"], "でしょう"),
    ("つっこむ", ["つ", "っ", "こ", "む"], "つっこむ"),  # a real pair spans two characters
    ("あぁ、そう", ["あ", "ぁ", "、", "そ", "う"], "あぁ、そう"),
    ("しよう", ["し", "よ", "う"], "しよう"),
])
@pytest.mark.parametrize("face", ["NotoSansCJK-Regular.ttc", "NotoSerifCJK-Bold.ttc"])
def test_a_kana_read_twice_as_its_full_and_small_form_is_read_once(drawn, read, expected, face):
    from pipeline import small_kana
    from pipeline.tesseract_api import Symbol, Word

    image, cells = _kana_row(drawn, "/usr/share/fonts/opentype/noto/" + face)
    # Each reading boxed around its glyph's ink, as Tesseract boxes it.
    boxes = []
    for x0, _, x1, _ in cells:
        ink = image[:, x0:x1] < 128
        columns, rows = np.flatnonzero(ink.any(axis=0)), np.flatnonzero(ink.any(axis=1))
        boxes.append((x0 + columns[0], rows[0], x0 + columns[-1] + 1, rows[-1] + 1))
    if len(read) > len(drawn):  # one glyph split between its two readings
        at = next(i for i, (a, b) in enumerate(zip(read, read[1:])) if {a, b} == {"よ", "ょ"})
        x0, y0, x1, y1 = boxes[at]
        boxes[at:at + 1] = [(x0, y0, (x0 + x1) // 2, y1), ((x0 + x1) // 2, y0, x1, y1)]
    words = [Word(char, 90.0, box, [Symbol(char, 90.0, box)]) for char, box in zip(read, boxes)]
    assert "".join(word.text for word in small_kana.read_once(words)) == expected


def test_a_laid_columns_kana_read_twice_leaves_its_small_kana_to_be_sized():
    # "しょ" read as し, よ, ょ: read once first, each laid character has its symbol and っ is told by size.
    from contextlib import contextmanager
    from types import SimpleNamespace

    from pipeline.detected_lines import _tesseract_words
    from pipeline.tesseract_api import PSM_SINGLE_LINE, Symbol, Word

    image, cells = _kana_row("言ったでしょ", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc")
    boxes = list(cells)
    x0, y0, x1, y1 = boxes[-1]
    boxes[-1:] = [(x0, y0, (x0 + x1) // 2, y1), ((x0 + x1) // 2, y0, x1, y1)]
    words = [Word(char, 90.0, box, [Symbol(char, 90.0, box)]) for char, box in zip("言つたでしよょ", boxes)]

    @contextmanager
    def tesseract(model):
        yield SimpleNamespace(recognise=lambda picture, mode: [SimpleNamespace(words=words)])

    text, _ = _tesseract_words(tesseract, "jpn", image, PSM_SINGLE_LINE, False, sure_symbols=True,
                               places=[(x0, x1) for x0, _, x1, _ in cells])
    assert text == "言ったでしょ"
