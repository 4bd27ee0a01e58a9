"""Turning recognised blocks and their translations into the editor's text boxes."""

import random
import string
import time

import numpy as np

from . import colours, fonts, text_layout

LINE_HEIGHT_RATIO = 1.2
MIN_FONT_SIZE = 10


def new_node_id(kind="text"):
    """kind-<milliseconds>-<up to five base-36 characters>, unique within a page."""
    alphabet = string.digits + string.ascii_lowercase
    suffix = "".join(random.choice(alphabet) for _ in range(5))
    return f"{kind}-{int(time.time() * 1000)}-{suffix}"


def text_box(block, page_size):
    """The box a block's translation is set in: the text's region with some air, inside the page."""
    width, height = page_size
    x0, y0, x1, y1 = block["box"]
    size = max(8, int(block.get("lineSize") or 16))
    if block.get("vertical"):
        # A column of vertical text becomes a box wide enough for horizontal lines.
        centre = (x0 + x1) / 2
        half = max(x1 - x0, (y1 - y0) * 0.5) / 2
        x0, x1 = centre - half, centre + half
    x0, x1 = x0 - 0.3 * size, x1 + 0.3 * size
    y0, y1 = y0 - 0.2 * size, y1 + 0.2 * size
    x0, y0 = max(0.0, x0), max(0.0, y0)
    x1, y1 = min(float(width), x1), min(float(height), y1)
    return [round(x0), round(y0), round(max(x1 - x0, 1)), round(max(y1 - y0, 1))]


def colours_for(block, background, box):
    """(fill, stroke) colour texts: the original text colour when it stands out from the cleaned
    background, else black or white; the stroke takes the other extreme for a halo."""
    x, y, w, h = box
    patch = background[y:y + h, x:x + w].reshape(-1, 3)
    ground = tuple(patch.mean(axis=0)) if patch.size else (255, 255, 255)
    original = colours.parse(block.get("textColor") or "#000000")[:3]
    if colours.contrast_ratio(original, ground) >= 4.5:
        fill = original
    else:
        fill = (0, 0, 0) if colours.contrast_ratio((0, 0, 0), ground) >= colours.contrast_ratio(
            (255, 255, 255), ground) else (255, 255, 255)
    stroke = (255, 255, 255) if colours.relative_luminance(fill) < 0.5 else (0, 0, 0)
    return colours.to_hex(fill), colours.to_hex(stroke)


def text_node(block, text, background, target_lang):
    height, width = background.shape[:2]
    x, y, w, h = text_box(block, (width, height))
    font_id = fonts.normalise_font_id(None, target_lang, text)
    style = text_layout.Style(font_id, MIN_FONT_SIZE, language=fonts.script_language(target_lang, text))
    original_size = max(MIN_FONT_SIZE, int(block.get("lineSize") or 24))
    size, lines = text_layout.fit(text, style, w, h, wrap="normal", line_height_ratio=LINE_HEIGHT_RATIO,
                                  min_size=MIN_FONT_SIZE, max_size=max(MIN_FONT_SIZE, int(original_size * 1.1)))
    line_height = round(size * LINE_HEIGHT_RATIO)
    needed = line_height * len(lines)
    if needed > h:
        # Even the smallest size overflows: the box grows around its centre, inside the page.
        centre = y + h / 2
        y = int(max(0, min(height - needed, centre - needed / 2)))
        h = min(height - y, needed)
    fill, stroke = colours_for(block, background, (x, y, w, h))
    stroke_width = max(1, round(size * 0.06))
    return {
        "tag": "Text",
        "id": new_node_id(),
        "name": text if len(text) <= 24 else text[:23] + "…",
        "x": x, "y": y, "width": w, "height": h,
        "text": text,
        "fontSize": size,
        "fontWeight": "normal",
        "italic": False,
        "fontFamily": font_id,
        "textAlign": "center",
        "verticalAlign": "middle",
        "lineHeight": line_height,
        "letterSpacing": 0,
        "textWrap": "normal",
        "fill": fill,
        "stroke": [{"type": "solid", "color": stroke, "style": {"strokeWidth": stroke_width}}],
        "strokeWidth": stroke_width,
        "rotation": 0,
        "scaleX": 1,
        "scaleY": 1,
        "opacity": 1,
        "visible": True,
        "locked": False,
        "editable": True,
        "draggable": True,
        "hittable": True,
        "resizeFontSize": False,
        "editConfig": {"lockRatio": "corner"},
    }


def layout_page(blocks, texts, background, target_lang):
    """Text nodes for every block that has text, in reading order."""
    nodes = []
    background = np.asarray(background)
    for block in blocks:
        text = (texts.get(block["id"]) or "").strip()
        if text:
            nodes.append(text_node(block, text, background, target_lang))
    return nodes
