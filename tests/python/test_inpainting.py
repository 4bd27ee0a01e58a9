import numpy as np
import pytest
from PIL import Image, ImageDraw, ImageFont

from onnx_builder import fill_model
from pages import make_balloon_page, make_page
from pipeline import image_io, inpainting
from pipeline.masking import glyph_mask


def _text_pixels(page):
    return np.abs(page.image.astype(int) - page.clean.astype(int)).max(axis=2) > 12


@pytest.fixture(scope="module")
def pages_with_blocks():
    from pipeline.recognition import Recogniser

    recogniser = Recogniser()
    cases = {}
    for lang, kind, dark, outlined in (("en", "plain", False, False), ("zh", "gradient", True, False),
                                       ("jp", "noise", False, False), ("kor", "gradient", False, True)):
        page = make_page(lang, kind, dark, outlined=outlined)
        cases[(lang, kind)] = (page, recogniser.recognise(page.image, lang))
    return cases


@pytest.mark.parametrize("case", [("en", "plain"), ("zh", "gradient"), ("jp", "noise"), ("kor", "gradient")])
def test_the_mask_covers_the_glyphs_and_spares_the_background(pages_with_blocks, case):
    page, blocks = pages_with_blocks[case]
    mask = glyph_mask(page.image, blocks) > 0
    text = _text_pixels(page)
    assert (mask & text).sum() / text.sum() > 0.99
    box_area = sum((b["box"][2] - b["box"][0]) * (b["box"][3] - b["box"][1]) for b in blocks)
    # Glyphs, not boxes: much of each text box keeps its own pixels (outlined letters are fat).
    assert mask.sum() < (0.85 if case[0] == "kor" else 0.55) * box_area


@pytest.mark.parametrize("case", [("en", "plain"), ("zh", "gradient"), ("jp", "noise"), ("kor", "gradient")])
def test_classical_inpainting_removes_the_text(pages_with_blocks, case):
    page, blocks = pages_with_blocks[case]
    mask = glyph_mask(page.image, blocks) > 0
    filled = inpainting.classical(page.image, mask)
    text = _text_pixels(page)
    before = np.abs(page.image.astype(float) - page.clean)[text].mean()
    after = np.abs(filled.astype(float) - page.clean)[text].mean()
    assert after < 0.25 * before
    assert np.array_equal(filled[~mask], page.image[~mask])


def test_balloon_outlines_survive_the_mask(recogniser):
    page, outline = make_balloon_page()
    mask = glyph_mask(page.image, recogniser.recognise(page.image, "zh")) > 0
    assert (mask & outline).sum() < 0.002 * outline.sum()
    assert (mask & _text_pixels(page)).sum() / _text_pixels(page).sum() > 0.99


def _square(size=96):
    picture = np.full((size, size, 3), 90, np.uint8)
    hole = np.zeros((size, size), bool)
    hole[30:50, 20:70] = True
    return picture, hole


@pytest.mark.parametrize("name,file,fixed", [("lama", "lama/lama_fp32.onnx", None),
                                             ("lama", "lama/lama_fp32.onnx", 64),
                                             ("migan", "migan/migan_pipeline_v2.onnx", None)])
def test_an_installed_network_does_the_filling(tmp_path, monkeypatch, name, file, fixed):
    path = tmp_path / file
    path.parent.mkdir(parents=True)
    path.write_bytes(fill_model((200, 40, 10), size=fixed, hole_is_one=(name == "lama")))
    monkeypatch.setenv("QUORVIN_MODELS_DIR", str(tmp_path))
    lines = []
    inpainter = inpainting.Inpainter(lines.append)
    picture, hole = _square()
    filled, method = inpainter.inpaint(picture, hole, name)
    assert method == name
    assert tuple(filled[40, 45]) == (200, 40, 10)
    assert np.array_equal(filled[~hole], picture[~hole])
    assert any("loaded" in line for line in lines)
    other = "migan" if name == "lama" else "lama"
    assert inpainter.fills() == {name: name, other: inpainting.CLASSICAL}


def test_lama_model_path_comes_from_its_variable(tmp_path, monkeypatch):
    model = tmp_path / "elsewhere.onnx"
    model.write_bytes(fill_model((1, 2, 3)))
    monkeypatch.setenv("LAMA_MODEL", str(model))
    assert inpainting.model_file("lama") == str(model)


@pytest.mark.parametrize("content", [None, b"not a model at all"])
def test_without_a_usable_model_file_classical_inpainting_works_and_the_log_says_so(tmp_path, monkeypatch, content):
    monkeypatch.setenv("QUORVIN_MODELS_DIR", str(tmp_path))
    if content is not None:
        (tmp_path / "lama").mkdir()
        (tmp_path / "lama" / "lama_fp32.onnx").write_bytes(content)
    lines = []
    picture, hole = _square()
    filled, method = inpainting.Inpainter(lines.append).inpaint(picture, hole, "lama")
    assert method == inpainting.CLASSICAL
    assert tuple(filled[40, 45]) == (90, 90, 90)
    assert any("Navier-Stokes" in line for line in lines)


def test_inpaint_file_keeps_transparency_and_reads_alpha_masks(tmp_path):
    rgba = np.zeros((40, 40, 4), np.uint8)
    rgba[..., :3] = 120
    rgba[..., 3] = 255
    rgba[:5, :5, 3] = 0
    rgba[15:25, 15:25, :3] = 0  # a dark blot to remove
    image_io.save_image(tmp_path / "in.png", rgba)
    mask = np.zeros((40, 40, 4), np.uint8)
    mask[14:26, 14:26] = (255, 255, 255, 255)  # painted strokes on a transparent sheet
    image_io.save_image(tmp_path / "mask.png", mask)
    inpainting.inpaint_file(inpainting.Inpainter(lambda line: None), str(tmp_path / "in.png"),
                            str(tmp_path / "mask.png"), str(tmp_path / "out.png"), "lama")
    out = image_io.load_rgba(str(tmp_path / "out.png"))
    assert out[0, 0, 3] == 0 and out[30, 30, 3] == 255
    assert abs(int(out[20, 20, 0]) - 120) < 3


def _repeating_ground(kind, size=(360, 200)):
    picture = Image.new("RGB", size, (236, 232, 224))
    draw = ImageDraw.Draw(picture)
    if kind == "hatching":
        for offset in range(-size[1], size[0], 14):
            draw.line([(offset, 0), (offset + size[1], size[1])], fill=(90, 90, 90), width=2)
    else:
        for y in range(0, size[1], 8):
            for x in range((y // 8) % 2 * 4, size[0], 8):
                draw.ellipse([x, y, x + 3, y + 3], fill=(70, 70, 70))
    return np.asarray(picture)


@pytest.mark.parametrize("kind", ["hatching", "screentone"])
def test_a_repeating_ground_is_restored_where_text_was(kind):
    ground = _repeating_ground(kind)
    hole = np.zeros(ground.shape[:2], bool)
    hole[60:120, 50:300] = True  # a caption's line, masked as a whole over the art
    picture = ground.copy()
    picture[hole] = 255
    filled = inpainting.classical(picture, hole)
    assert np.abs(filled.astype(int) - ground)[hole].max() < 10


def test_a_page_wide_repeating_ground_is_restored_with_transforms_of_bounded_size(monkeypatch):
    # Text all over a large hatched page makes one window as large as the page: its period is
    # found from part of it, not from page-sized transforms (gigabytes on a scanned page).
    ground = _repeating_ground("hatching", size=(2600, 1800))
    hole = np.zeros(ground.shape[:2], bool)
    for top in range(40, 1760, 48):
        hole[top:top + 24, 40:2560] = True
    picture = ground.copy()
    picture[hole] = 255
    shapes = []
    transform = np.fft.rfft2
    monkeypatch.setattr(np.fft, "rfft2", lambda image, shape: shapes.append(shape) or transform(image, shape))
    filled = inpainting.classical(picture, hole)
    assert np.abs(filled.astype(int) - ground)[hole].max() < 10
    assert shapes and max(height * width for height, width in shapes) < 1200 * 1200


@pytest.mark.parametrize("ground", [(255, 255, 255), (255, 214, 40), (200, 30, 40)])
def test_marks_that_a_line_box_left_out_go_with_the_line_and_an_outline_beyond_stays(ground):
    picture = Image.new("RGB", (400, 120), ground)
    draw = ImageDraw.Draw(picture)
    face = ImageFont.truetype("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 40)
    draw.text((40, 30), "你好", font=face, fill=(0, 0, 0))
    draw.text((120, 30), "？", font=face, fill=(0, 0, 0))
    # A balloon's outline a little further on.
    draw.line([(200, 0), (200, 120)], fill=(0, 0, 0), width=4)
    rgb = np.asarray(picture)
    ink = np.abs(rgb.astype(int) - ground).max(axis=2) > 60
    mask = glyph_mask(rgb, [{"box": [40, 36, 120, 80], "lineSize": 40, "lines": [{"box": [40, 36, 120, 80]}]}]) > 0
    assert mask[:, :190][ink[:, :190]].mean() > 0.99
    assert not mask[:, 196:].any()


def test_over_hatching_marks_past_a_line_go_by_the_line_colour_and_the_hatching_stays():
    picture = Image.new("RGB", (400, 120), (228, 236, 246))
    draw = ImageDraw.Draw(picture)
    for x in range(-120, 400, 9):
        draw.line([(x, 0), (x + 120, 120)], fill=(110, 150, 200), width=2)
    face = ImageFont.truetype("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 40)
    draw.text((40, 30), "你好", font=face, fill=(0, 0, 0))
    draw.text((120, 30), "？", font=face, fill=(0, 0, 0))
    rgb = np.asarray(picture)
    ink = rgb.max(axis=2) < 60
    block = {"box": [40, 36, 120, 80], "lineSize": 40, "textColor": "#000000", "lines": [{"box": [40, 36, 120, 80]}]}
    mask = glyph_mask(rgb, [block]) > 0
    assert mask[ink].mean() > 0.99
    assert not mask[:, 200:].any()


def test_tone_dots_of_the_text_colour_around_a_line_are_ground_and_stay():
    picture = Image.new("RGB", (400, 120), (255, 255, 255))
    draw = ImageDraw.Draw(picture)
    for y in range(0, 120, 6):
        for x in range((y // 6) % 2 * 3, 400, 6):
            draw.ellipse([x - 1, y - 1, x + 1, y + 1], fill=(0, 0, 0))
    box = [40, 36, 120, 80]
    draw.rectangle(box, fill=(255, 255, 255))
    face = ImageFont.truetype("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 40)
    draw.text((40, 30), "你好", font=face, fill=(0, 0, 0))
    rgb = np.asarray(picture)
    block = {"box": box, "lineSize": 40, "textColor": "#000000", "lines": [{"box": box}]}
    mask = glyph_mask(rgb, [block]) > 0
    # The line's own margin (a fifth of its size, and the strokes' edge) is all that goes around it.
    outside = np.ones(mask.shape, bool)
    outside[box[1] - 10:box[3] + 10, box[0] - 10:box[2] + 10] = False
    assert not mask[outside].any()


# Quadrilaterals a damaged or hostile ocr.json may hold: each is passed over as if the line had none.
BAD_QUADS = [
    [[float("nan"), 30], [200, 60], [195, 90], [35, 60]],
    [[40, 30], [200, 60], [195, 90]],
    [[40, 30], [200, 60], [195, 90], [35, 60], [0, 0]],
    [[40, 30], [1e9, 3e8], [1e9, 3e8 + 30], [35, 60]],
    [[40, 30], [200, 60], [200, 1e7], [40, 1e7]],
    [[40, 30], [float("inf"), 60], [195, 90], [35, 60]],
    [["a", "b"], [200, 60], [195, 90], [35, 60]],
    [[1, 2, 3]] * 4,
    {"corners": 4},
    5,
]


@pytest.mark.parametrize("quad", BAD_QUADS)
def test_a_line_with_a_malformed_quadrilateral_is_masked_by_its_box(quad):
    picture = Image.new("RGB", (300, 140), (255, 214, 40))
    ImageDraw.Draw(picture).line([(40, 45), (200, 75)], fill=(0, 0, 0), width=12)
    rgb = np.asarray(picture)
    line = {"box": [34, 28, 206, 92]}
    block = {"box": line["box"], "lineSize": 24, "lines": [line]}
    without = glyph_mask(rgb, [block])
    assert (glyph_mask(rgb, [dict(block, lines=[dict(line, quad=quad)])]) == without).all()
