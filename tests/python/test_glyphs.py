import numpy as np
import pytest
from PIL import Image, ImageDraw, ImageFont

from comic_pages import NOTO_CJK_BOLD
from pipeline.glyphs import RegionContrast


def _ground(kind, size):
    picture = Image.new("RGB", size, (15, 15, 15) if kind == "black box" else (236, 232, 224))
    draw = ImageDraw.Draw(picture)
    if kind == "hatching":
        for offset in range(-size[1], size[0], 14):
            draw.line([(offset, 0), (offset + size[1], size[1])], fill=(90, 90, 90), width=2)
    elif kind == "screentone":
        for y in range(0, size[1], 8):
            for x in range((y // 8) % 2 * 4, size[0], 8):
                draw.ellipse([x, y, x + 3, y + 3], fill=(70, 70, 70))
    elif kind == "gradient":
        mix = np.linspace(0, 0.7, size[0], dtype=np.float32)[None, :, None]
        row = np.float32((250, 236, 200)) * (1 - mix) + np.float32((190, 220, 250)) * mix
        picture.paste(Image.fromarray(np.repeat(row.round().astype(np.uint8), size[1], axis=0)))
    elif kind == "white":
        draw.rectangle([0, 0, *size], fill=(255, 255, 255))
    return picture


def _first_line(ground, fill, outline, lines=("WHERE DID YOU", "PUT THE MAP?")):
    """The region of a line as the reader sees it: the line and a quarter of its height around
    it, which on a caption of several lines takes in the edges of the next one."""
    face = ImageFont.truetype(NOTO_CJK_BOLD, 36, index=2)
    picture = _ground(ground, (520, 160))
    draw = ImageDraw.Draw(picture)
    for index, line in enumerate(lines):
        draw.text((30, 20 + index * 47), line, font=face, fill=fill, stroke_width=3 if outline else 0,
                  stroke_fill=outline)
    left, top, right, bottom = draw.textbbox((30, 20), lines[0], font=face, stroke_width=3 if outline else 0)
    margin = (bottom - top) // 4
    crop = np.asarray(picture)[top - margin:bottom + margin, left - margin:right + margin]
    return RegionContrast(crop, (0, 0, crop.shape[1], crop.shape[0]), pad=margin)


@pytest.mark.parametrize("ground,fill,outline,expected", [
    # Outlined captions: the mid greys of the art around them are ground, not letters.
    ("hatching", (255, 255, 255), (0, 0, 0), "light"),
    ("screentone", (255, 255, 255), (0, 0, 0), "light"),
    ("white", (0, 0, 0), (255, 255, 255), None),
    ("paper", (20, 20, 20), (255, 255, 255), "dark"),
    # Plain lettering, light on a black caption box or dark in a balloon, has no outline.
    ("black box", (250, 250, 250), None, None),
    ("white", (0, 0, 0), None, None),
    ("hatching", (0, 0, 0), None, None),
])
def test_outlined_lettering_gives_its_fill_and_outline(ground, fill, outline, expected):
    found = _first_line(ground, fill, outline).outline()
    if expected is None:
        assert found is None
    else:
        polarity, colour, _ = found
        assert polarity == expected
        assert np.abs(np.array(colour) - outline).max() < 16


def test_plain_lettering_over_a_steep_gradient_has_no_outline():
    # The lighter greys of the ground enclose only bits of the letters: reading those bits alone gave
    # a line cut short, read with more confidence than the whole.
    region = _first_line("gradient", (20, 20, 20), None, lines=("我把它放在厨房的桌子上，", "就在钥匙旁边。"))
    assert region.outline() is None and region.outlined_fill() is None


def test_the_fill_colour_is_found_over_busy_ground():
    region = _first_line("hatching", (255, 255, 255), (0, 0, 0))
    assert min(region.text_colour("light")) > 200


def _hatched(height, width):
    """Light ground with dark diagonal hatching, as behind captions."""
    ground = np.full((height, width, 3), 232, np.uint8)
    ys, xs = np.mgrid[:height, :width]
    ground[(xs + ys) % 10 < 2] = 90
    return ground


def test_an_outlined_fill_over_hatching_is_found_under_its_outline():
    picture = Image.fromarray(_hatched(70, 260))
    face = ImageFont.truetype("/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", 40, index=0)
    ImageDraw.Draw(picture).text((15, 8), "日が暮れる", font=face, fill=(255, 255, 255),
                                 stroke_width=3, stroke_fill=(0, 0, 0))
    rgb = np.asarray(picture)
    fill_polarity, outline, fill = RegionContrast(rgb, (0, 0, 260, 70), pad=8).outlined_fill()
    assert fill_polarity == "light" and max(outline) < 60
    # The fill is the white letters, not the light ground between the hatching.
    assert fill.sum() > 500 and (rgb[fill].min(axis=1) > 240).mean() > 0.95
    plain = np.full((70, 260, 3), 250, np.uint8)
    assert RegionContrast(plain, (0, 0, 260, 70), pad=8).outlined_fill() is None
