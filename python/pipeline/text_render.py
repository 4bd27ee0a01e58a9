"""Drawing a Text node's glyphs as coverage masks in the node's own coordinates."""

import math

import cv2
import numpy as np
from PIL import Image, ImageDraw

from . import fonts, text_layout
from .node_values import finite_number

ITALIC_SLANT = math.tan(math.radians(12))
MAX_FONT_SIZE = 2000.0
MAX_TEXT_LENGTH = 20000


def _relative(value, size, default):
    """A length given in pixels or as {type: "percent", value} of the font size."""
    if isinstance(value, dict):
        amount = finite_number(value.get("value"), None)
        if amount is None:
            return default
        return amount / 100 * size if value.get("type") == "percent" and abs(amount) > 4 else amount * size
    return finite_number(value, default)


class TextSpec:
    """The text attributes of a node, with the canvas library's defaults filled in."""

    def __init__(self, node, language):
        self.text = str(node.get("text", ""))[:MAX_TEXT_LENGTH]
        self.size = min(MAX_FONT_SIZE, max(1.0, finite_number(node.get("fontSize"), 12.0)))
        weight = node.get("fontWeight", "normal")
        self.bold = weight in ("bold", "bolder") or finite_number(weight, 400) >= 600
        self.italic = bool(node.get("italic")) or node.get("fontStyle") == "italic"
        self.font_id = fonts.normalise_font_id(node.get("fontFamily"), language, self.text)
        self.line_height = max(1.0, _relative(node.get("lineHeight"), self.size, self.size * 1.5))
        self.letter_spacing = _relative(node.get("letterSpacing"), self.size, 0.0)
        self.align = node.get("textAlign", "left")
        self.vertical_align = node.get("verticalAlign", "top")
        self.wrap = node.get("textWrap", "normal")
        width, height = finite_number(node.get("width"), 0.0), finite_number(node.get("height"), 0.0)
        self.width, self.height = (width if width > 0 else None), (height if height > 0 else None)
        self.style = text_layout.Style(self.font_id, self.size, self.bold, self.italic, self.letter_spacing,
                                       fonts.script_language(language, self.text))

    def lines(self):
        max_width = self.width if self.width is not None and self.wrap != "none" else None
        return text_layout.break_lines(self.text, self.style, max_width, "break" if self.wrap == "break" else "normal")


class TextLayer:
    """Coverage of a text in local coordinates: canvas pixel (0, 0) lies at local `origin`."""

    def __init__(self, fill, emoji, origin, box):
        self.fill, self.emoji, self.origin, self.box = fill, emoji, origin, box

    def stroke(self, width, align):
        """Coverage of an outline of the given width; drawn below the fill when `below`."""
        if width <= 0:
            return np.zeros_like(self.fill), False
        if align == "outside":
            return _grow(self.fill, width), True
        if align == "inside":
            return np.clip(self.fill - _shrink(self.fill, width), 0, 1), False
        return np.clip(_grow(self.fill, width / 2) - _shrink(self.fill, width / 2), 0, 1), False


def _kernel(radius):
    size = max(1, int(round(radius * 2))) | 1
    return cv2.getStructuringElement(cv2.MORPH_ELLIPSE, (size, size))


def _grow(mask, radius):
    return cv2.dilate(mask, _kernel(radius))


def _shrink(mask, radius):
    return cv2.erode(mask, _kernel(radius))


def layout(spec):
    """(lines with their x offsets and widths, box width, box height, first line top)."""
    lines = spec.lines()
    widths = [text_layout.measure(line, spec.style) for line in lines]
    box_width = spec.width if spec.width is not None else max(widths, default=0.0)
    total = spec.line_height * len(lines)
    box_height = spec.height if spec.height is not None else total
    top = 0.0
    if spec.height is not None:
        if spec.vertical_align == "middle":
            top = (box_height - total) / 2
        elif spec.vertical_align == "bottom":
            top = box_height - total
    placed = []
    for line, width in zip(lines, widths):
        if spec.align == "center":
            x = (box_width - width) / 2
        elif spec.align == "right":
            x = box_width - width
        else:
            x = 0.0
        placed.append((line, x, width))
    return placed, box_width, box_height, top


def render(spec, margin):
    """The text's fill coverage and colour glyphs, on a canvas reaching `margin` beyond the text."""
    placed, box_width, box_height, top = layout(spec)
    size, line_height = spec.size, spec.line_height
    left = min([0.0] + [x for _, x, _ in placed]) - margin - size * 0.5
    right = max([box_width] + [x + w for _, x, w in placed]) + margin + size * 0.5
    upper = min(0.0, top) - margin
    lower = max(box_height, top + line_height * len(placed)) + margin
    width, height = int(math.ceil(right - left)), int(math.ceil(lower - upper))
    fill = Image.new("L", (max(1, width), max(1, height)), 0)
    emoji = Image.new("RGBA", fill.size, (0, 0, 0, 0))
    primary = spec.style.chain[0].font(size)
    ascent, descent = primary.getmetrics()
    baseline_ratio = ascent / max(1, ascent + descent)
    for index, (line, x, line_width) in enumerate(placed):
        line_top = top + index * line_height
        baseline = line_top + (line_height - size) / 2 + size * baseline_ratio
        _draw_line(spec, line, x - left, baseline - upper, line_width, fill, emoji)
    coverage = np.asarray(fill, np.float32) / 255.0
    colour = np.asarray(emoji, np.float32) / 255.0
    colour[..., :3] *= colour[..., 3:4]
    return TextLayer(coverage, colour if colour[..., 3].any() else None, (left, upper), (box_width, box_height))


def _draw_line(spec, line, x, baseline, line_width, fill, emoji):
    if not line.strip():
        return
    size = spec.size
    pieces = text_layout.runs(line, spec.style.chain)
    rtl = text_layout.direction(line) == "rtl"
    slanted = spec.italic and not all(face.italic or face.emoji for face, _ in pieces)
    # A line is drawn on its own strip so that a slant leans around its own baseline.
    strip_top = int(baseline - size * 1.6)
    strip = Image.new("L", (fill.width, int(size * 2.4) + 4), 0)
    strip_draw = ImageDraw.Draw(strip)
    local_baseline = baseline - strip_top
    cursor = x + line_width if rtl else x
    for face, piece in pieces:
        advance = text_layout.run_width(face, piece, size, spec.letter_spacing)
        if rtl:
            cursor -= advance
        start = cursor
        if not rtl:
            cursor += advance
        if face.emoji:
            _draw_emoji(face, piece, start, baseline, size, emoji)
            continue
        font = face.font(size)
        bold = max(1, int(round(size / 28))) if (spec.bold and face.synthetic_bold) else 0
        if spec.letter_spacing and not rtl:
            for char in piece:
                strip_draw.text((start, local_baseline), char, font=font, fill=255, anchor="ls",
                                stroke_width=bold, stroke_fill=255)
                start += font.getlength(char) + spec.letter_spacing
        else:
            strip_draw.text((start, local_baseline), piece, font=font, fill=255, anchor="ls",
                            direction="rtl" if rtl else None, stroke_width=bold, stroke_fill=255)
    if slanted:
        shear = np.float32([[1, -ITALIC_SLANT, ITALIC_SLANT * local_baseline], [0, 1, 0]])
        strip = Image.fromarray(cv2.warpAffine(np.asarray(strip), shear, strip.size, flags=cv2.INTER_LINEAR))
    _paste_max(fill, strip, strip_top)


def _paste_max(target, strip, top):
    canvas = np.asarray(target).copy()
    values = np.asarray(strip)
    y0, y1 = max(0, top), min(canvas.shape[0], top + values.shape[0])
    if y1 > y0:
        canvas[y0:y1] = np.maximum(canvas[y0:y1], values[y0 - top:y1 - top])
        target.paste(Image.fromarray(canvas))


def _draw_emoji(face, piece, x, baseline, size, emoji):
    font = face.font(size)
    scale = size / fonts.EMOJI_SIZE
    width = int(math.ceil(font.getlength(piece))) + 8
    glyphs = Image.new("RGBA", (max(1, width), int(fonts.EMOJI_SIZE * 1.5)), (0, 0, 0, 0))
    ImageDraw.Draw(glyphs).text((0, fonts.EMOJI_SIZE * 1.15), piece, font=font, embedded_color=True, anchor="ls")
    target = glyphs.resize((max(1, int(round(glyphs.width * scale))), max(1, int(round(glyphs.height * scale)))),
                           Image.LANCZOS)
    emoji.paste(target, (int(round(x)), int(round(baseline - fonts.EMOJI_SIZE * 1.15 * scale))), target)
