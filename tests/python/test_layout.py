import os

import numpy as np
import pytest
from PIL import Image, ImageDraw

import page_scores
from pipeline import colours, font_coverage, fonts, layout, project_doc, render, text_layout


@pytest.mark.parametrize("value,language,text,expected", [
    ("alibaba-puhuiti", "en", "Hello", "source-sans-3"),
    ("pacifico", "zh", "你好", "alibaba-puhuiti"),
    ("alibaba-puhuiti", "ru", "Привет", "alibaba-puhuiti"),
    ("alibaba-puhuiti", "fra", "café", "alibaba-puhuiti"),
    ("inter", "fra", "café", "noto-sans-vietnamese"),
    ("inter", "de", "über", "inter"),
    ("", "jp", "12", "alibaba-puhuiti"),
    ("", "en", "12", "source-sans-3"),
    ('"Noto Sans KR"', "en", "한국어", "noto-sans-kr"),
    ("Noto Sans KR", "en", "한국어", "noto-sans-kr"),
    ("Comic Sans MS", "en", "สวัสดี", "noto-sans-thai"),
    (None, "ru", "", "noto-sans-cyrillic"),
    ("Microsoft YaHei", "en", "中文", "alibaba-puhuiti"),
    ("Microsoft YaHei", "en", "English", "source-sans-3"),
    ("source-sans-3", "ja", "かな", "alibaba-puhuiti"),
    ("source-sans-3", "en", "한국 中文", "noto-sans-kr"),
])
def test_font_ids_follow_the_script_of_the_text(value, language, text, expected):
    assert fonts.normalise_font_id(value, language, text) == expected


def test_default_fonts_by_language():
    assert fonts.default_font_for_language("ja") == "source-sans-3"
    assert fonts.default_font_for_language("zh-TW") == "alibaba-puhuiti"
    assert fonts.default_font_for_language("kor") == "noto-sans-kr"


@pytest.mark.parametrize("font_id,language,text", [
    ("alibaba-puhuiti", "zh", "你好"), ("noto-sans-kr", "kor", "안녕"), ("noto-sans-arabic", "ara", "مرحبا"),
    ("noto-sans-thai", "th", "สวัสดี"), ("noto-sans-devanagari", "hi", "नमस्ते"), ("source-sans-3", "en", "Hi"),
])
def test_every_script_has_a_face_with_its_glyphs(font_id, language, text):
    chain = fonts.face_chain(font_id, language=language)
    assert all(fonts.face_for(chain, char).has(char) for char in text)


@pytest.mark.parametrize("path,index", [
    (fonts.SYSTEM_CJK.format("Regular"), 0), (fonts.SYSTEM_CJK.format("Regular"), 3),  # format 12
    (fonts.SYSTEM_DEJAVU.format("DejaVuSans"), 0),  # format 4, glyphs by offset
    (fonts.SYSTEM_NOTO.format("NotoSerifThai-Regular"), 0),  # format 4, glyphs through the index array
    (fonts.SYSTEM_EMOJI, 0),
])
def test_font_coverage_matches_the_full_cmap_decoding(path, index):
    from fontTools.ttLib import TTFont

    if not os.path.isfile(path):
        pytest.skip(f"{path} is not installed")
    expected = frozenset(TTFont(path, fontNumber=index, lazy=True).getBestCmap())
    assert font_coverage.covered_codes(TTFont(path, fontNumber=index, lazy=True)) == expected


def _style(font_id="source-sans-3", size=30, language="en"):
    return text_layout.Style(font_id, size, language=language)


def test_latin_text_wraps_at_spaces_and_long_words_are_cut():
    style = _style()
    text = "Where did you put the map? Supercalifragilisticexpialidocious!"
    lines = text_layout.break_lines(text, style, 200)
    assert all(text_layout.measure(line, style) <= 200 for line in lines)
    assert all(line == line.strip() for line in lines)
    assert "".join(lines).replace(" ", "") == text.replace(" ", "")
    short_words = set("Where did you put the map?".split())
    for line in lines:
        assert set(line.split()) <= short_words or " " not in line  # whole words, or a piece of the long one


def test_cjk_text_breaks_between_characters_but_never_before_closing_punctuation():
    style = _style("alibaba-puhuiti", 30, "zh")
    text = "你把地图放在哪里了？我们必须在日落前找到它。「好的」，走吧！"
    for width in range(150, 400, 7):
        lines = text_layout.break_lines(text, style, width)
        assert "".join(lines) == text
        for line in lines[1:]:
            assert line[0] not in text_layout.NO_LINE_START
        for line in lines[:-1]:
            assert line[-1] not in text_layout.NO_LINE_END


def test_break_wrap_breaks_anywhere():
    style = _style()
    lines = text_layout.break_lines("abcdefghij klmnop", style, 60, wrap="break")
    assert len(lines) > 2 and all(text_layout.measure(line, style) <= 60 for line in lines)


def test_fit_finds_the_largest_size_that_fits():
    style = _style()
    text = "Then let us go right now, before it gets dark outside!"
    size, lines = text_layout.fit(text, style, 300, 160, max_size=80)
    line_height = round(size * 1.2)
    assert line_height * len(lines) <= 160
    bigger = style.resized(size + 1)
    more = text_layout.break_lines(text, bigger, 300)
    assert round((size + 1) * 1.2) * len(more) > 160 or any(text_layout.measure(l, bigger) > 300 for l in more)


def _block(box, text_colour="#19191e", vertical=False, size=40):
    return {"id": "block-1", "box": box, "vertical": vertical, "lineSize": size, "textColor": text_colour}


@pytest.mark.parametrize("text,target", [
    ("Where did you put the map? We need it before sunset, or we will be lost.", "en"),
    ("你把地图放在哪里了？我们必须在日落前找到它。", "zh"),
    ("지도를 어디에 두었어요? 해가 지기 전에 필요해요.", "kor"),
])
def test_a_text_box_fits_its_text_inside_the_page(text, target):
    background = np.full((600, 800, 3), 240, np.uint8)
    node = layout.text_node(_block([100, 100, 400, 190]), text, background, target)
    style = text_layout.Style(node["fontFamily"], node["fontSize"], language=target)
    lines = text_layout.break_lines(node["text"], style, node["width"])
    assert node["lineHeight"] * len(lines) <= node["height"]
    assert all(text_layout.measure(line, style) <= node["width"] for line in lines)
    assert 0 <= node["x"] and node["x"] + node["width"] <= 800 and 0 <= node["y"] and node["y"] + node["height"] <= 600
    assert node["fontSize"] <= 44 and node["textAlign"] == "center"
    assert node["fontFamily"] == fonts.normalise_font_id(None, target, text)


def test_text_that_cannot_fit_grows_its_box_within_the_page():
    background = np.full((300, 300, 3), 240, np.uint8)
    node = layout.text_node(_block([100, 140, 160, 160], size=12), "word " * 60, background, "en")
    assert node["fontSize"] == layout.MIN_FONT_SIZE
    assert node["height"] > 20 and node["y"] >= 0 and node["y"] + node["height"] <= 300


@pytest.mark.parametrize("ground,block,expected_fill,expected_stroke", [
    (240, {"textColor": "#19191e"}, "#19191e", None),  # the original dark text still reads: kept
    (30, {"textColor": "#19191e"}, "#ffffff", None),  # dark text on a dark cleaned background: white instead
    (30, {"textColor": "#f0f0f0"}, "#f0f0f0", None),
    (200, {"textColor": "#d0d0d0"}, "#000000", None),
    # Outlined lettering keeps fill and outline, whatever the ground.
    (200, {"textColor": "#fafafa", "outlineColor": "#0a0a0a"}, "#fafafa", "#0a0a0a"),
])
def test_colours_follow_the_original_lettering(ground, block, expected_fill, expected_stroke):
    background = np.full((200, 400, 3), ground, np.uint8)
    assert layout.colours_for(block, background, (10, 10, 100, 50)) == (expected_fill, expected_stroke)


def test_text_over_busy_artwork_gets_a_halo():
    background = np.zeros((200, 400, 3), np.uint8)
    background[:, ::4] = 255
    fill, stroke = layout.colours_for({"textColor": "#000000"}, background, (10, 10, 100, 50))
    assert colours.contrast_ratio(colours.parse(fill), colours.parse(stroke)) > 7


def _balloon_page():
    """Two white ellipse balloons over hatching."""
    from PIL import Image, ImageDraw

    page = Image.new("RGB", (800, 600), (60, 60, 60))
    draw = ImageDraw.Draw(page)
    for x in range(-600, 800, 12):
        draw.line([(x, 0), (x + 600, 600)], fill=(200, 200, 200), width=2)
    draw.ellipse([100, 100, 500, 360], fill=(255, 255, 255), outline=(0, 0, 0), width=4)
    draw.ellipse([520, 100, 780, 360], fill=(255, 255, 255), outline=(0, 0, 0), width=4)
    return np.asarray(page)


def test_the_region_of_a_balloon_is_its_clear_inside():
    background = _balloon_page()
    x0, y0, x1, y1 = layout.text_region(_block([220, 200, 380, 260], size=30), background)
    assert x0 < 200 and x1 > 400 and y0 < 190 and y1 > 270  # more room than the text had...
    assert (background[y0:y1, x0:x1] == 255).all()  # ...all of it inside the balloon


def _sky_page(balloon):
    """A sky graded from blue at the top to orange at the bottom, with or without a balloon."""
    rows = np.linspace(0, 1, 600)[:, None, None]
    sky = ((1 - rows) * (40, 80, 170) + rows * (250, 190, 130)) * np.ones((1, 800, 1))
    page = Image.fromarray(sky.astype(np.uint8))
    if balloon:
        ImageDraw.Draw(page).ellipse([150, 330, 650, 560], fill=(255, 255, 255), outline=(0, 0, 0), width=4)
    return np.asarray(page)


def _wide_frame_page(shape):
    """Hatched artwork with a frame far wider than the short text set in its middle."""
    page = Image.new("RGB", (1000, 700), (120, 150, 90))
    draw = ImageDraw.Draw(page)
    for x in range(0, 1000, 14):
        draw.line([(x, 0), (x + 200, 700)], fill=(60, 90, 50), width=3)
    if shape == "caption box":
        draw.rectangle([100, 300, 900, 420], fill=(250, 240, 200), outline=(0, 0, 0), width=3)
    else:
        draw.ellipse([150, 220, 850, 500], fill=(255, 255, 255), outline=(0, 0, 0), width=4)
    return np.asarray(page)


# Text straight on open ground keeps to its own place; inside a balloon or a box, however much wider
# than the text, it has the frame's room.
@pytest.mark.parametrize("ground,box,roomy", [
    (lambda: _sky_page(False), [300, 420, 500, 470], False),
    (lambda: np.full((600, 800, 3), 236, np.uint8), [300, 420, 500, 470], False),
    (lambda: _sky_page(True), [300, 420, 500, 470], True),
    (_balloon_page, [220, 200, 380, 260], True),
    (lambda: _wide_frame_page("caption box"), [440, 345, 560, 375], True),
    (lambda: _wide_frame_page("balloon"), [440, 345, 560, 375], True),
])
def test_text_on_open_ground_keeps_to_its_place_and_in_a_balloon_takes_its_room(ground, box, roomy):
    x0, y0, x1, y1 = layout.text_region(_block(box, size=30), ground())
    room = min(box[0] - x0, x1 - box[2])
    assert room > 30 if roomy else room <= 15, (x0, y0, x1, y1)


@pytest.mark.parametrize("text", [
    "Where did you put the map? We need it before the sun goes down, or we will be lost.",
    "Unbelievable! Extraordinary! Incomprehensible!",
])
def test_latin_words_are_never_cut_where_a_smaller_size_fits(text):
    background = _balloon_page()
    node = layout.text_node(_block([220, 200, 380, 260], size=30), text, background, "en")
    style = text_layout.Style(node["fontFamily"], node["fontSize"], language="en")
    lines = text_layout.break_lines(node["text"], style, node["width"])
    assert all(word in text.split() for line in lines for word in line.split())
    assert node["fontSize"] >= 14


def test_nodes_of_neighbouring_balloons_stay_apart():
    background = _balloon_page()
    blocks = [dict(_block([220, 200, 380, 260], size=30), id="a"), dict(_block([560, 200, 740, 260], size=30), id="b")]
    nodes = layout.layout_page(blocks, {"a": "Left balloon text", "b": "Right balloon text"}, background, "en")
    a, b = [(n["x"], n["y"], n["x"] + n["width"], n["y"] + n["height"]) for n in nodes]
    assert a[2] <= b[0] and a[2] < 500 and b[0] > 520
    assert layout.separate([[0, 0, 100, 50], [80, 10, 200, 40]]) == [[0, 0, 89, 50], [91, 10, 200, 40]]


def test_vertical_sources_are_set_in_columns_for_chinese_and_japanese():
    assert layout.vertical_text("你把地图放在哪里了？", 5) == "在你\n哪把\n里地\n了图\n︖放"
    # Only the last, leftmost column is short; the rows below its end hold the other columns alone.
    assert layout.vertical_text("我们必须在日落前找到它。", 5) == "它日我\n︒落们\n前必\n找须\n到在"
    background = np.full((800, 1000, 3), 255, np.uint8)
    block = _block([500, 100, 600, 600], vertical=True)
    node = layout.text_node(block, "你把地图放在哪里了？我们必须在日落前找到它。", background, "jp")
    assert node["textAlign"] == "right" and node["letterSpacing"] > 0
    rows = node["text"].split("\n")
    # Two columns of the original's size where the original column stood, its height or a little more.
    assert len(rows) >= 5 and len(rows[0]) == 2 and node["fontSize"] >= 40
    assert 450 <= node["x"] and node["x"] + node["width"] <= 650 and 20 <= node["y"] and node["y"] + node["height"] <= 680
    # Into English the same column becomes horizontal lines.
    assert "\n" not in layout.text_node(block, "Where did you put the map?", background, "en")["text"]


@pytest.mark.parametrize("text, rows, columns", [
    # A full stop or an exclamation mark would begin a column: the character before goes with it.
    ("我们走吧。好的！", 4, ["我们走", "吧︒好", "的︕"]),
    ("你把地图放在哪里了？", 5, ["你把地图放", "在哪里了︖"]),
    # Small kana and the prolonged sound mark stay with the character before.
    ("もう待ってる", 3, ["もう", "待って", "る"]),
    ("コーヒーをください", 3, ["コ丨", "ヒ丨を", "くださ", "い"]),
    # An opening bracket goes on with the character after it; the closing one and the stop stay together.
    ("他说「走吧」。", 3, ["他说", "﹁走", "吧﹂︒"]),
    # Punctuation already in its vertical form, and an ellipsis.
    ("我好︒走︕", 2, ["我", "好︒", "走︕"]),
    ("等等……好", 3, ["等", "等︙︙", "好"]),
])
def test_columns_never_begin_with_closing_punctuation_nor_end_with_an_opening_bracket(text, rows, columns):
    assert ["".join(column) for column in layout.vertical_columns(text, rows)] == columns


def test_a_column_that_ends_early_keeps_its_place_in_every_row(tmp_path):
    # The first column ends a place short: its last row holds an ideographic space that the renderer keeps,
    # so the row's other characters stay under their own columns.
    assert layout.vertical_text("我们走吧。好的！", 4) == "的吧我\n︕︒们\n好走"
    assert layout.vertical_text("他说「走吧」。", 3) == "吧﹁他\n﹂走说\n︒\u3000\u3000"
    style = _style("alibaba-puhuiti", 30, "zh")
    assert text_layout.break_lines("︒\u3000\u3000", style, 200) == ["︒\u3000\u3000"]
    assert text_layout.break_lines("\u3000好 ", style, 200) == ["\u3000好"]


def test_a_short_last_column_is_drawn_at_the_top_of_its_own_column(tmp_path):
    background = np.full((400, 400, 3), 255, np.uint8)
    block = _block([150, 20, 250, 380], vertical=True, size=30)
    node = layout.text_node(block, "我们必须在日落前找到它。", background, "jp", region=[100, 20, 300, 380])
    rows = node["text"].split("\n")
    assert len(rows[0]) == 2 and len(rows[-1]) == 1
    Image.fromarray(background).save(tmp_path / "page.png")
    document = project_doc.build("page.png", str(tmp_path / "page.png"), 400, 400, "jp", [node])
    path = tmp_path / "project.json"
    path.write_text(project_doc.write(document), encoding="utf-8")
    ink = render.Renderer(str(path)).render()[..., :3].min(axis=2) < 128
    left_half = ink[:, :node["x"] + node["width"] // 2]
    right_half = ink[:, node["x"] + node["width"] // 2:]
    last_row = slice(node["y"] + node["lineHeight"] * (len(rows) - 1), node["y"] + node["height"])
    assert right_half[last_row].any() and not left_half[last_row].any()
    assert left_half[node["y"]:node["y"] + node["lineHeight"]].any()


@pytest.mark.parametrize("angle, vertical, rotation", [
    (4.0, False, 4.0), (-3.0, False, -3.0),
    # A hair of tilt is noise, and a column is set upright in its own way.
    (0.5, False, 0.0), (4.0, True, 0.0),
])
def test_a_tilted_source_gets_its_translation_turned_alike_inside_its_region(angle, vertical, rotation):
    background = np.full((600, 800, 3), 255, np.uint8)
    block = dict(_block([200, 200, 600, 330], size=30, vertical=vertical), angle=angle)
    region = [150, 150, 650, 380]
    node = layout.text_node(block, "Where did you put the map I gave you?", background, "zh" if vertical else "en",
                            region=region)
    assert node["rotation"] == rotation
    x0, y0, x1, y1 = page_scores.node_bounds(node)
    assert region[0] - 1 <= x0 and region[1] - 1 <= y0 and x1 <= region[2] + 1 and y1 <= region[3] + 1
    # Turned about its own centre: it stays where the upright box would stand.
    assert abs((x0 + x1) / 2 - 400) <= 2 and abs((y0 + y1) / 2 - 265) <= 2


def test_project_document_has_the_editor_form():
    node = layout.text_node(_block([10, 10, 200, 60]), "Hello", np.full((100, 300, 3), 255, np.uint8), "en")
    document = project_doc.build("cat.png", "/data/tasks/t/inpainted.png", 300, 100, "en", [node])
    assert list(document) == ["version", "fileName", "sourceImageUrl", "targetLang", "document", "canvas"]
    assert set(document["document"]) == {"width", "height", "clipContent", "showRulers", "backgroundType",
                                         "backgroundColor", "backgroundImageUrl"}
    page = document["canvas"]
    assert page["tag"] == "Frame" and page["id"] == "editor-page" and page["overflow"] == "hide"
    base, text = page["children"]
    assert base["id"] == "editor-image" and base["url"] == document["sourceImageUrl"] and base["locked"] is True
    assert text["tag"] == "Text" and text["id"].startswith("text-") and text["fontFamily"] == "source-sans-3"
    assert text["resizeFontSize"] is False and text["editConfig"] == {"lockRatio": "corner"}
    assert text["strokeWidth"] == 0 and "stroke" not in text


@pytest.mark.parametrize("text,expected", [
    ("#FFF", (255, 255, 255, 1.0)), ("#00000080", (0, 0, 0, 128 / 255)), ("rgba(10, 20, 30, 0.5)", (10, 20, 30, 0.5)),
    ("rgb(1,2,3)", (1, 2, 3, 1.0)), ("transparent", (0, 0, 0, 0.0)), ("nonsense", (0, 0, 0, 1.0)),
])
def test_colour_texts(text, expected):
    assert colours.parse(text) == pytest.approx(expected)


@pytest.mark.parametrize("text,expected", [
    ("︒落们", None), ("它日我", None), ("﹁你好﹂", None), ("Hello", None),  # a column's punctuation forms
    ("שלום", "rtl"), ("مرحبا", "rtl"), ("\ufb1f", "rtl"), ("\ufdf2", "rtl"), ("\ufe8d", "rtl"),
])
def test_only_hebrew_and_arabic_run_right_to_left(text, expected):
    assert text_layout.direction(text) == expected


@pytest.mark.parametrize("text,lang", [("暴风雨越来越近了。", "zh"), ("没有人知道那天晚上发生了什么。", "zh"),
                                       ("Meanwhile, at the old harbour...", "en")])
def test_wrapped_lines_come_out_of_even_length(text, lang):
    style = text_layout.Style(fonts.normalise_font_id(None, lang, text), 28, language=lang)
    width = text_layout.measure(text, style) * 0.8  # two lines, the second short when filled greedily
    greedy = text_layout.break_lines(text, style, width)
    balanced = text_layout.break_lines(text, style, text_layout.balanced_width(text, style, width))
    assert len(balanced) == len(greedy) == 2
    lengths = [text_layout.measure(line, style) for line in balanced]
    assert min(lengths) >= 0.6 * max(lengths) > 0


def _narrow_balloon_page():
    """A tall, narrow balloon that held two columns of vertical text, on a 1200-pixel page."""
    from PIL import ImageDraw

    page = Image.new("RGB", (900, 1200), (236, 232, 224))
    ImageDraw.Draw(page).ellipse([380, 200, 560, 760], fill=(255, 255, 255), outline=(0, 0, 0), width=4)
    return np.asarray(page)


@pytest.mark.parametrize("text", [
    "ANOTHER STORM IS COMING TO THE LIGHTHOUSE!",
    "Nobody knows what happened that night.",
    "UNBELIEVABLE!",
    "Where did you put the map? We need it before the sun goes down, or we will be lost at sea.",
])
def test_a_translation_in_a_narrow_balloon_is_reflowed_to_its_width_and_keeps_its_words(text):
    background = _narrow_balloon_page()
    block = dict(_block([430, 300, 510, 660], vertical=True, size=34), id="block-1")
    node = layout.layout_page([block], {"block-1": text}, background, "en")[0]
    style = text_layout.Style(node["fontFamily"], node["fontSize"], language="en")
    lines = text_layout.break_lines(node["text"], style, node["width"])
    assert page_scores.broken_words(lines, text) == 0, lines
    assert all(word in text.split() for line in lines for word in line.split())
    # Inside the balloon, wider than the columns were, and no smaller than the columns' own region allows.
    assert 380 < node["x"] and node["x"] + node["width"] < 560 and node["width"] > 80
    own = layout.text_node(block, text, background, "en", layout.text_region(block, background))
    assert node["fontSize"] >= own["fontSize"]
    assert node["fontSize"] >= layout.min_font_size(1200)


@pytest.mark.parametrize("page_height,size", [(300, 10), (720, 10), (1200, 12), (1600, 16), (3000, 29)])
def test_the_smallest_lettering_is_seven_points_at_the_page_scale(page_height, size):
    assert layout.min_font_size(page_height) == size


def test_a_word_wider_than_its_box_stands_whole_at_the_smallest_size():
    style = _style()
    size, lines = text_layout.fit("an extraordinarily long word", style, 40, 400, min_size=10, max_size=20)
    assert size == 10 and "extraordinarily" in lines


def _band_page(turn, place, size=(1000, 800)):
    """A page with a two-line caption on a red band turned by `turn` degrees counter-clockwise, pasted
    at `place`, its letters already filled with the band's red; and the caption's block."""
    import math

    from PIL import ImageDraw, ImageFont

    page = Image.new("RGB", size, (236, 232, 224))
    band = Image.new("RGBA", (700, 170), (200, 40, 50, 255))
    draw = ImageDraw.Draw(band)
    face = ImageFont.truetype("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 40, index=2)
    draw.text((40, 30), "YOUR FOOLS CAN NOT", font=face, fill=(255, 255, 255))
    draw.text((40, 90), "STOP US NOW", font=face, fill=(255, 255, 255))
    turned = band.rotate(turn, expand=True, resample=Image.BICUBIC)
    page.paste(turned, place, turned)
    rgb = np.asarray(page)
    letters = (rgb > 150).all(axis=2) & (np.abs(rgb.astype(int) - (236, 232, 224)).max(axis=2) > 12)
    ys, xs = np.nonzero(letters)
    cleaned = rgb.copy()
    cleaned[letters] = (200, 40, 50)
    # Turned counter-clockwise as shown: its baseline runs at minus that angle, clockwise.
    block = dict(_block([int(xs.min()), int(ys.min()), int(xs.max()) + 1, int(ys.max()) + 1], "#ffffff"), angle=-turn)
    # The letters' quadrilateral along the band, as recognition gives it.
    cos, sin = math.cos(math.radians(turn)), math.sin(math.radians(turn))
    along, across = xs * cos - ys * sin, xs * sin + ys * cos
    corners = [(along.min(), across.min()), (along.max(), across.min()), (along.max(), across.max()),
               (along.min(), across.max())]
    block["lines"] = [{"box": block["box"], "quad": [[a * cos + b * sin, -a * sin + b * cos] for a, b in corners]}]
    return cleaned, block


def _corner_pixels(node, cleaned):
    """The page corners of a node turned about its top-left corner."""
    import math

    angle = math.radians(node["rotation"])
    points = []
    for px, py in ((0, 0), (node["width"], 0), (node["width"], node["height"]), (0, node["height"])):
        points.append((node["x"] + math.cos(angle) * px - math.sin(angle) * py,
                       node["y"] + math.sin(angle) * px + math.cos(angle) * py))
    return points


def _inward_pixel(node, x, y, step=6):
    """(row, column) of the page pixel a few pixels from a node's corner towards its middle."""
    corners = _corner_pixels(node, None)
    cx, cy = sum(p[0] for p in corners) / 4, sum(p[1] for p in corners) / 4
    length = max(1e-6, ((cx - x) ** 2 + (cy - y) ** 2) ** 0.5)
    return int(y + step * (cy - y) / length), int(x + step * (cx - x) / length)


# With the lines' quadrilaterals, and as a record written before they were kept.
@pytest.mark.parametrize("turn,quads", [(20.0, True), (-25.0, True), (20.0, False)])
def test_a_caption_on_a_steeply_tilted_band_is_set_at_its_angle_on_the_band(turn, quads):
    cleaned, block = _band_page(turn, (150, 150))
    if not quads:
        block.pop("lines")
    node = layout.layout_page([block], {"block-1": "你们这些傻瓜拦不住我们"}, cleaned, "zh")[0]
    assert node["rotation"] == -turn and node["fontSize"] >= 30
    for x, y in _corner_pixels(node, cleaned):
        assert tuple(cleaned[int(y), int(x)]) == (200, 40, 50), (x, y)


# A record whose quadrilaterals are damaged is set as one written before they were kept.
@pytest.mark.parametrize("quad", [[[float("nan"), 0], [1, 1], [2, 2], [3, 3]], [[0, 0], [1, 1], [2, 2]],
                                  [[0, 0], [1e12, 0], [1e12, 1e12], [0, 1e12]], "quad"])
def test_a_tilted_caption_with_malformed_quadrilaterals_is_set_from_its_box(quad):
    cleaned, block = _band_page(20.0, (150, 150))
    texts = {"block-1": "你们这些傻瓜拦不住我们"}
    def placed(lines):
        node = layout.layout_page([dict(block, lines=lines)], texts, cleaned, "zh")[0]
        return {key: value for key, value in node.items() if key != "id"}

    assert placed([{"box": block["box"], "quad": quad}]) == placed([{"box": block["box"]}])


# A band running off the page: the translation keeps on the page, and on its band where it fits there.
@pytest.mark.parametrize("turn,place,text,on_band", [
    (20.0, (-330, 200), "你们这些傻瓜拦不住我们", True),
    (-25.0, (-330, 200), "你们这些傻瓜拦不住我们", True),
    (20.0, (560, 300), "你们这些傻瓜拦不住我们", True),
    (-30.0, (520, 360), "你们这些傻瓜拦不住我们", True),
    (25.0, (150, -200), "你们这些傻瓜拦不住我们", True),
    (-20.0, (200, 480), "你们这些傻瓜拦不住我们，也拦不住这场暴风雨", True),
    # The band's lower line runs off the bottom: the longer text overflows what is left of it.
    (-20.0, (200, 600), "你们这些傻瓜拦不住我们，也拦不住这场暴风雨的到来", False),
])
def test_a_tilted_caption_running_off_the_page_is_set_on_the_page(turn, place, text, on_band):
    cleaned, block = _band_page(turn, place)
    height, width = cleaned.shape[:2]
    node = layout.layout_page([block], {"block-1": text}, cleaned, "zh")[0]
    assert node["rotation"] == -turn
    for x, y in _corner_pixels(node, cleaned):
        assert -0.5 <= x <= width + 0.5 and -0.5 <= y <= height + 0.5, (x, y)
        # A few pixels in from each corner: the band's red, not the paper.
        assert not on_band or np.abs(cleaned[_inward_pixel(node, x, y)].astype(int) - (200, 40, 50)).max() < 40, (x, y)
