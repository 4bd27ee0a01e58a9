"""The engine on generated comic pages with the learned models: reading, removal and layout per
page kind, the models themselves, and the classical way without them."""

import os

import numpy as np
import pytest
from PIL import Image, ImageDraw, ImageFont

import page_scores
from comic_pages import SENTENCES, make_comic_page
from conftest import PYTHON_DIR
from pipeline import inpainting, layout, line_frames, text_layout
from pipeline.masking import glyph_mask

MODELS_DIR = os.path.join(PYTHON_DIR, "models")
needs_models = pytest.mark.skipif(not os.path.isfile(os.path.join(MODELS_DIR, "ppocr", "det.onnx")),
                                  reason="text models not installed (setup/models/install.sh)")


@pytest.fixture(scope="module")
def learned():
    from pipeline.recognition import Recogniser

    saved = os.environ.get("QUORVIN_MODELS_DIR")
    os.environ["QUORVIN_MODELS_DIR"] = MODELS_DIR
    try:
        recogniser = Recogniser()
        assert recogniser.text_models() is not None
    finally:
        if saved is None:
            os.environ.pop("QUORVIN_MODELS_DIR", None)
        else:
            os.environ["QUORVIN_MODELS_DIR"] = saved
    return recogniser


def _translation(lang, target, text):
    """The known sentence closest to what was read, in the target language."""
    from pages import character_error_rate

    separator = " " if lang == "en" else ""
    index = min(range(len(SENTENCES[lang])),
                key=lambda i: character_error_rate(separator.join(SENTENCES[lang][i]), text, lang))
    return (" " if target == "en" else "").join(SENTENCES[target][index])


# Page kinds with what they must reach: accuracy over the boxes, boxes missed, ink left.
PAGE_KINDS = [
    ("en", "clean balloons", "zh", 0.95, 0, 0.03),
    ("zh", "clean balloons", "en", 0.95, 0, 0.03),
    ("kor", "clean balloons", "en", 0.95, 0, 0.03),
    ("cht", "screentone", "en", 0.85, 0, 0.03),
    # A line of a rare character (嵐) that reads poorly: its ink still goes with its balloon.
    ("jp", "screentone", "en", 0.9, 0, 0.03),
    ("en", "captions", "zh", 0.85, 0, 0.03),
    ("jp", "vertical", "zh", 0.85, 0, 0.05),
    # Outlined lettering over hatching and light text in black boxes, in scripts Tesseract reads.
    ("jp", "captions", "en", 0.9, 0, 0.03),
    ("kor", "captions", "en", 0.93, 0, 0.03),
    ("zh", "tilted", "en", 0.85, 0, 0.03),
    ("en", "speed lines", "zh", 0.9, 0, 0.03),
]


@needs_models
@pytest.mark.parametrize("lang,kind,target,accuracy,missed,ink", PAGE_KINDS)
def test_a_page_is_read_cleaned_and_lettered(learned, lang, kind, target, accuracy, missed, ink):
    page = make_comic_page(lang, kind)
    blocks = learned.recognise(page.image, lang)
    accuracies, missed_boxes, spurious = page_scores.reading(page, [(b["box"], b["text"]) for b in blocks])
    assert np.mean(accuracies) >= accuracy and missed_boxes <= missed and spurious == 0, [b["text"] for b in blocks]
    # One balloon, one block.
    assert len(blocks) == len(page.boxes)
    cleaned = inpainting.classical(page.image, glyph_mask(page.image, blocks) > 0)
    assert page_scores.ink_left(page, cleaned) <= ink
    assert page_scores.repainted_without_text(page, cleaned) < 0.002
    texts = {b["id"]: _translation(lang, target, b["text"]) for b in blocks}
    nodes = layout.layout_page(blocks, texts, cleaned, target)
    assert page_scores.layout_faults(page, nodes, blocks) == (0, 0)
    for node, block in zip(nodes, blocks):
        assert node["fontSize"] >= 0.6 * block["lineSize"], node["text"]
        if target == "en":
            style = text_layout.Style(node["fontFamily"], node["fontSize"], language="en")
            lines = text_layout.break_lines(node["text"], style, node["width"])
            assert page_scores.broken_words(lines, node["text"]) == 0, lines


def _true_blocks(page):
    """Blocks as the recogniser would give them, from the page's truth: one per text box, one
    line per row (column) of ink; a tilted box is one line."""
    blocks = []
    for index, truth in enumerate(page.boxes):
        x0, y0, x1, y1 = truth.text_box
        inked = page.ink[y0:y1, x0:x1].any(axis=0 if truth.vertical else 1)
        edges = np.flatnonzero(np.diff(np.concatenate([[0], inked.astype(np.int8), [0]])))
        spans = list(zip(edges[::2], edges[1::2]))
        if truth.angle or len(spans) != len(truth.lines):
            spans = [(0, len(inked))]
        boxes = [[x0 + a, y0, x0 + b, y1] if truth.vertical else [x0, y0 + a, x1, y0 + b] for a, b in spans]
        lines = [{"box": [int(v) for v in box]} for box in boxes]
        if abs(truth.angle) >= line_frames.MIN_TILT:
            lines = _tilted_lines(page.ink[y0:y1, x0:x1], truth.angle, (x0, y0))
        blocks.append({"id": f"block-{index + 1}", "box": list(truth.text_box), "lineSize": truth.font_size,
                       "vertical": truth.vertical, "lines": lines})
    return blocks


def _tilted_lines(ink, angle, origin):
    """Line records of ink turned `angle` degrees counter-clockwise: upright boxes and the glyph
    quadrilaterals along the lines, as recognition gives them."""
    ys, xs = np.nonzero(ink)
    xs, ys = xs + origin[0], ys + origin[1]
    cos, sin = np.cos(np.radians(angle)), np.sin(np.radians(angle))
    along, across = xs * cos - ys * sin, xs * sin + ys * cos
    rows = np.round(across - across.min()).astype(int)
    inked = np.bincount(rows) > 0
    edges = np.flatnonzero(np.diff(np.concatenate([[0], inked.astype(np.int8), [0]])))
    lines = []
    for start, end in zip(edges[::2], edges[1::2]):
        own = (rows >= start) & (rows < end)
        a0, a1, b0, b1 = along[own].min(), along[own].max() + 1, across[own].min(), across[own].max() + 1
        quad = [[a * cos + b * sin, -a * sin + b * cos] for a, b in ((a0, b0), (a1, b0), (a1, b1), (a0, b1))]
        qx, qy = [p[0] for p in quad], [p[1] for p in quad]
        lines.append({"box": [int(min(qx)), int(min(qy)), int(max(qx)) + 1, int(max(qy)) + 1], "quad": quad})
    return lines


# Removal alone, on the true boxes: whatever was read, its ink goes and nothing else changes.
@pytest.mark.parametrize("lang,kind,seed", [
    ("zh", "captions", 0), ("jp", "captions", 1), ("kor", "captions", 2),
    ("zh", "sizes over noise", 2), ("jp", "sizes over noise", 1),
    ("jp", "screentone", 0), ("cht", "tilted", 0), ("jp", "vertical", 0), ("kor", "clean balloons", 1),
    ("zh", "coloured grounds", 0), ("en", "gradient grounds", 1), ("cht", "textured grounds", 0), ("jp", "narrow balloons", 2),
    # Captions turned 15 to 22 degrees on bands over hatching: each line is masked along its own angle.
    ("en", "tilted captions", 0), ("en", "tilted captions", 1), ("zh", "tilted captions", 2),
    ("jp", "tilted captions", 3), ("kor", "tilted captions", 4), ("cht", "tilted captions", 5),
])
def test_the_text_of_true_boxes_is_removed_and_nothing_else(lang, kind, seed):
    page = make_comic_page(lang, kind, seed)
    cleaned = inpainting.classical(page.image, glyph_mask(page.image, _true_blocks(page)) > 0)
    assert page_scores.ink_left(page, cleaned) <= (0.01 if kind == "tilted captions" else 0.03)
    assert page_scores.repainted_without_text(page, cleaned) < 0.002
    for truth in page.boxes:
        if kind == "captions" and truth.outline is None:
            # Light text on a black caption box: the letters go, the box stays black.
            x0, y0, x1, y1 = truth.region
            assert np.abs(cleaned[y0:y1, x0:x1].astype(int) - page.clean[y0:y1, x0:x1]).max(axis=2).mean() < 2


# Lettering on coloured, graded and textured grounds goes whole, and the ground is continued where it
# stood; a column's balloon takes its horizontal translation at its own width, words whole.
@needs_models
@pytest.mark.parametrize("lang,kind,target", [
    ("zh", "coloured grounds", "en"), ("kor", "coloured grounds", "en"),
    # Over an open sky the translation keeps to the original's place, not the sky's whole band.
    ("en", "gradient grounds", "zh"), ("zh", "gradient grounds", "en"),
    ("cht", "textured grounds", "en"), ("jp", "textured grounds", "en"), ("jp", "narrow balloons", "en"),
    ("zh", "narrow balloons", "en"), ("en", "narrow balloons", "zh"),
])
def test_lettering_on_coloured_and_textured_grounds_goes_and_narrow_balloons_keep_their_words(learned, lang, kind,
                                                                                             target):
    page = make_comic_page(lang, kind)
    blocks = learned.recognise(page.image, lang)
    mask = glyph_mask(page.image, blocks) > 0
    cleaned = inpainting.classical(page.image, mask)
    assert page_scores.mask_recall(page, mask) >= 0.99
    assert page_scores.ink_left(page, cleaned) <= 0.01
    assert page_scores.repainted_without_text(page, cleaned) < 0.002
    # The fill continues the ground: its colour where the letters stood, not a pale patch.
    assert np.abs(cleaned.astype(int) - page.clean)[page.ink].max(axis=1).mean() < 15
    texts = {b["id"]: _translation(lang, target, b["text"]) for b in blocks}
    nodes = layout.layout_page(blocks, texts, cleaned, target)
    assert page_scores.layout_faults(page, nodes, blocks) == (0, 0)
    for node in nodes:
        assert node["fontSize"] >= layout.min_font_size(page.image.shape[0])
        if target == "en":
            style = text_layout.Style(node["fontFamily"], node["fontSize"], language="en")
            lines = text_layout.break_lines(node["text"], style, node["width"])
            assert page_scores.broken_words(lines, node["text"]) == 0, lines


@needs_models
@pytest.mark.parametrize("lang,kind,accuracy", [
    # Small text over photo-like noise, where the ground around a line is as busy as its strokes.
    ("zh", "sizes over noise", 0.9),
    ("jp", "sizes over noise", 0.85),
    # Outlined lettering over hatching, read by PP-OCR and by Tesseract.
    ("zh", "captions", 0.9),
    ("cht", "captions", 0.75),
    # Columns close together: each is read without its neighbour's strokes.
    ("cht", "vertical", 0.85),
    ("zh", "vertical", 0.85),
])
def test_every_box_is_found_and_read(learned, lang, kind, accuracy):
    page = make_comic_page(lang, kind)
    blocks = learned.recognise(page.image, lang)
    accuracies, missed, spurious = page_scores.reading(page, [(b["box"], b["text"]) for b in blocks])
    assert (missed, spurious) == (0, 0) and np.mean(accuracies) >= accuracy, [b["text"] for b in blocks]


@needs_models
@pytest.mark.parametrize("lang,kind,characters,words", [
    # Tight hand-lettered capitals: the words stay apart.
    ("en", "hand-lettered", 0.97, 0.95),
    # Multi-line captions turned about 20 degrees on coloured bands: one block each, read whole.
    ("zh", "tilted captions", 0.95, 0.95),
    ("en", "tilted captions", 0.97, 0.95),
    # Capitals the recogniser reads partly as small letters ("PUt the map?") are capitals again, and
    # small letters outlined on art (whose glyph maps tell no heights) stay small.
    ("en", "captions", 0.97, 0.95),
    # Narrow balloons of two columns, furigana beside the Japanese.
    ("jp", "narrow vertical", 0.9, 0.9),
    ("cht", "narrow vertical", 0.9, 0.9),
    # Korean columns: syllables, and the word spaces left as empty cells.
    ("kor", "vertical", 0.97, 0.95),
    # A box of dense columns, which the detector sees as rows of a grid.
    ("zh", "dense columns", 0.95, 0.95),
])
def test_printed_lettering_is_read_in_words(learned, lang, kind, characters, words):
    page = make_comic_page(lang, kind)
    blocks = learned.recognise(page.image, lang)
    found = [(b["box"], b["text"]) for b in blocks]
    accuracies, missed, spurious = page_scores.reading(page, found)
    read_words = page_scores.reading_words(page, found)[0]
    assert (missed, spurious) == (0, 0) and len(blocks) == len(page.boxes), [b["text"] for b in blocks]
    assert np.mean(accuracies) >= characters and np.mean(read_words) >= words, [b["text"] for b in blocks]
    if kind == "tilted captions":
        for block, truth in zip(sorted(blocks, key=lambda b: b["box"][1]), sorted(page.boxes, key=lambda t: t.text_box[1])):
            # The page was turned counter-clockwise by the truth's angle; a block's angle turns clockwise.
            assert abs(block["angle"] + truth.angle) < 3
    if kind == "narrow vertical" and lang == "jp":
        # The furigana's ink goes with its block.
        mask = glyph_mask(page.image, blocks) > 0
        assert mask[page.ink].mean() > 0.95


@needs_models
@pytest.mark.parametrize("kind,seed", [
    # Each syllable lettered at its own size, turned and raised, against word gaps of an eighth to a fifth of it.
    ("hand-lettered", 1),
    ("hand-lettered", 2),
    # Type of one size, a comma reaching below the syllables of a line.
    ("narrow balloons", 4),
    # Type of 14 pixels over grain.
    ("sizes over noise", 13),
])
def test_korean_pages_keep_their_word_spaces(learned, kind, seed):
    page = make_comic_page("kor", kind, seed)
    blocks = learned.recognise(page.image, "kor")
    found = [(b["box"], b["text"]) for b in blocks]
    assert np.mean(page_scores.reading_words(page, found)[0]) >= 0.95, [b["text"] for b in blocks]


@needs_models
def test_outlined_captions_keep_their_colours(learned):
    page = make_comic_page("en", "captions")
    blocks = learned.recognise(page.image, "en")
    outlined = [b for b in blocks if b.get("outlineColor")]
    assert len(outlined) == 2
    for block in outlined:
        node = layout.text_node(block, "描边文字", page.clean, "zh")
        assert node["fill"] == "#ffffff" or min(int(node["fill"][i:i + 2], 16) for i in (1, 3, 5)) > 200
        assert node["stroke"][0]["color"] < "#404040"


@needs_models
def test_a_page_without_text_is_left_alone(learned):
    page = make_comic_page("en", "no text")
    assert learned.recognise(page.image, "en") == []
    assert learned.recognise(page.image, "zh") == []


@needs_models
def test_a_simplified_chinese_column_ending_in_an_ellipsis_reads_it_laid_in_a_row(learned):
    from pipeline.detected_lines import _column_reading, _relaid_read, column_cells

    face = ImageFont.truetype("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 28, index=2)
    text = "在老港口……"
    picture = Image.new("L", (50, 20 + 32 * len(text)), 255)
    for index, char in enumerate(text):
        ImageDraw.Draw(picture).text((11, 10 + 32 * index), char, font=face, fill=0)
    column = np.asarray(picture)
    laid = _relaid_read(column, column_cells(column), "zh", learned.text_models().reader, None, "chi_sim")
    assert laid[0] == text
    # The upright reading that drops the dots no longer matches the cells better.
    assert _column_reading(("在老港口", 85.0), *laid)[0] == text


@needs_models
def test_the_converted_models_detect_and_read_a_word(learned):
    picture = Image.new("RGB", (320, 120), (250, 250, 250))
    face = ImageFont.truetype("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 40, index=2)
    ImageDraw.Draw(picture).text((40, 30), "HELLO 你好", font=face, fill=(20, 20, 20))
    rgb = np.asarray(picture)
    models = learned.text_models()
    lines = models.detector.detect(rgb)
    assert len(lines) == 1
    x0, y0, x1, y1 = lines[0].box
    assert x0 < 45 and x1 > 230 and y0 < 45 and y1 > 70
    straight = rgb[max(0, y0):y1, max(0, x0):x1]
    text, confidence = models.reader.read(straight)
    assert text.replace(" ", "") == "HELLO你好" and confidence > 80


@needs_models
def test_a_warmed_up_recogniser_builds_nothing_for_a_page(monkeypatch):
    from pipeline.recognition import Recogniser

    monkeypatch.setenv("QUORVIN_MODELS_DIR", MODELS_DIR)
    recogniser = Recogniser()
    recogniser.warm_up(["jp"], page_shapes=[(1200, 1600)])
    models = recogniser.text_models()
    pools = {"engines": recogniser._engine_pool, "line networks": models.reader._networks}
    built = []
    for name, pool in pools.items():
        make = pool._make
        monkeypatch.setattr(pool, "_make", lambda key, make=make, name=name: built.append((name, key)) or make(key))
    for kind in ("vertical", "clean balloons"):
        page = make_comic_page("jp", kind)
        assert recogniser.recognise(page.image, "jp")
    assert built == []
    assert all(recogniser._engine_pool.made(model) == recogniser._engine_pool.limit for model in ("jpn", "jpn_vert"))
    assert models.detector.shapes() == [(864, 1120)]


@needs_models
def test_the_detector_keeps_the_networks_of_the_sizes_used_last(learned):
    from pipeline.text_detector import MAX_NETWORKS, TextDetector

    detector = TextDetector(os.path.join(MODELS_DIR, "ppocr", "det.onnx"))
    shapes = [(320, 320 * (n + 1)) for n in range(MAX_NETWORKS + 1)]
    first = detector.prepare(shapes[0])
    for shape in shapes[1:MAX_NETWORKS]:
        detector.prepare(shape)
    assert detector.prepare(shapes[0]) is first
    detector.prepare(shapes[-1])
    assert detector.shapes() == shapes[2:MAX_NETWORKS] + [shapes[0], shapes[-1]]


def test_without_the_model_files_recognition_works_the_classical_way_and_says_so():
    from pages import make_page
    from pipeline.recognition import Recogniser

    said = []
    recogniser = Recogniser(said.append)
    page = make_page("en", "plain")
    assert [b["text"] for b in recogniser.recognise(page.image, "en")] == page.text
    assert len(said) == 1 and "not installed" in said[0] and "classical" in said[0]
