"""Turning recognised blocks and their translations into the editor's text boxes."""

import math
import random
import string
import time

import cv2
import numpy as np

from . import colours, fonts, languages, line_frames, text_layout

LINE_HEIGHT_RATIO = 1.2
MIN_FONT_SIZE = 10
# The smallest lettering that still reads: 7 pt with the page's height taken as a printed comic
# page's, 10 inches (720 pt); never below MIN_FONT_SIZE pixels.
MIN_POINTS, PAGE_POINTS = 7.0, 720.0
# A region this much taller than wide holds a column's worth of text: a horizontal translation is
# reflowed to the balloon's width there.
TALL_REGION = 1.3
# Colours this close to the background around the text count as the clear inside of its balloon.
CLEAR_DISTANCE = 30
# Clear ground running on this many letter sizes across on both sides of the text is open ground,
# not a balloon: no letterer leaves a balloon that much wider than its text.
OPEN_RUN = 5
# A background whose colours spread this much (standard deviation) is artwork, not a plain ground.
BUSY_GROUND = 40.0
# Vertical layout: row pitch and column pitch in font sizes.
VERTICAL_ROW = 1.05
VERTICAL_COLUMN = 1.3
VERTICAL_TARGETS = ("zh", "cht", "jp")
# Source lines turned this far (degrees) get their translation turned alike; less is upright.
MIN_TILT, MAX_TILT = 1.0, 15.0
# Up to this tilt a block is set in the band it lies on, seen level: a caption band turned this far
# offers no upright box of any size.
MAX_BAND_TILT = 35.0


def new_node_id(kind="text"):
    """kind-<milliseconds>-<up to five base-36 characters>, unique within a page."""
    alphabet = string.digits + string.ascii_lowercase
    suffix = "".join(random.choice(alphabet) for _ in range(5))
    return f"{kind}-{int(time.time() * 1000)}-{suffix}"


def _grow(box, dx, dy, page_size):
    width, height = page_size
    x0, y0, x1, y1 = box
    return [max(0, int(round(x0 - dx))), max(0, int(round(y0 - dy))), min(width, int(round(x1 + dx))),
            min(height, int(round(y1 + dy)))]


def text_region(block, background):
    """The box a block's translation may fill, [x0, y0, x1, y1]: the clear ground around the
    original text, within a few letter sizes of it: the inside of its balloon or caption box (a
    letterer sets text there, off the outline), little more than the text's own area on artwork."""
    height, width = background.shape[:2]
    size = max(8, int(block.get("lineSize") or 16))
    box = [int(v) for v in block["box"]]
    near = _grow(box, 0.3 * size, 0.2 * size, (width, height))
    found = _clear_area(block, background)
    if found is None or _open_ground(block, background):
        return near
    area, (x0, y0) = found
    bx0, by0, bx1, by1 = box[0] - x0, box[1] - y0, box[2] - x0, box[3] - y0
    grown = _largest_clear_rect(area, [max(0, bx0), max(0, by0), min(area.shape[1], bx1), min(area.shape[0], by1)],
                                max(2, size // 4))
    inset = 0.15 * size
    gx0, gy0, gx1, gy1 = grown
    rect = [gx0 + x0 + inset, gy0 + y0 + inset, gx1 + x0 - inset, gy1 + y0 - inset]
    # Never smaller than the text that was there.
    return [int(round(min(rect[0], box[0]))), int(round(min(rect[1], box[1]))), int(round(max(rect[2], box[2]))),
            int(round(max(rect[3], box[3])))]


def min_font_size(page_height):
    """The smallest size, in pixels, that lettering on a page of this height may take."""
    return max(MIN_FONT_SIZE, int(round(page_height * MIN_POINTS / PAGE_POINTS)))


def _open_ground(block, background):
    """Whether the ground the text lies on runs on far beyond it on both sides (a sky, bare paper)
    rather than being the inside of a balloon or a box. Only the run across counts: a column's tall
    balloon leaves room above and below it. A wide box or balloon about short text runs on as far, but
    its ground is flat and closed above and below; a sky's shades on, bare paper's is not closed."""
    found = _clear_area(block, background, (OPEN_RUN + 1, OPEN_RUN + 1))
    if found is None:
        return False
    area, (ox, oy) = found
    size = max(8, int(block.get("lineSize") or 16))
    columns = np.flatnonzero(area.any(axis=0))
    x0, x1 = int(block["box"][0]) - ox, int(block["box"][2]) - ox
    if min(x0 - columns[0], columns[-1] + 1 - x1) < OPEN_RUN * size:
        return False
    rows = np.flatnonzero(area.any(axis=1))
    if rows[0] == 0 and rows[-1] == area.shape[0] - 1:
        return True
    crop = background[oy:oy + area.shape[0], ox:ox + area.shape[1]].astype(np.float32)
    counts = area[rows].sum(axis=1)[:, None]
    row_colours = (crop[rows] * area[rows, :, None]).sum(axis=1) / counts
    return float((row_colours.max(axis=0) - row_colours.min(axis=0)).max()) > CLEAR_DISTANCE


def _clear_area(block, background, reach=(3, 2)):
    """(clear area of the ground the block's text lies on within `reach` letter sizes across and
    down, its origin), or None when no clear ground is found."""
    height, width = background.shape[:2]
    size = max(8, int(block.get("lineSize") or 16))
    box = [int(v) for v in block["box"]]
    x0, y0, x1, y1 = _grow(box, reach[0] * size, reach[1] * size, (width, height))
    crop = background[y0:y1, x0:x1].astype(np.int16)
    inside = crop[max(0, box[1] - y0):box[3] - y0, max(0, box[0] - x0):box[2] - x0].reshape(-1, 3)
    if inside.size == 0:
        return None
    distance = np.abs(crop - np.median(inside, axis=0))
    # Channel by channel: a reduction along the three-wide last axis costs several times more.
    farthest = np.maximum(np.maximum(distance[..., 0], distance[..., 1]), distance[..., 2])
    clear = (farthest <= CLEAR_DISTANCE).astype(np.uint8)
    count, labels = cv2.connectedComponents(clear, connectivity=4)
    seeds = labels[max(0, box[1] - y0):box[3] - y0, max(0, box[0] - x0):box[2] - x0]
    seeds = seeds[seeds > 0]
    if seeds.size == 0:
        return None
    return labels == np.bincount(seeds).argmax(), (x0, y0)


def balloon_rects(block, background, region, steps=8):
    """Rectangles about the middle of a tall region, from its own width to the clear ground's widest
    run across the text's middle row, each as tall as the clear ground allows at that width: where a
    horizontal translation of a column of text may be set."""
    found = _clear_area(block, background)
    if found is None:
        return [region]
    area, (ox, oy) = found
    size = max(8, int(block.get("lineSize") or 16))
    inset = 0.15 * size
    cx, cy = (region[0] + region[2]) / 2 - ox, int((region[1] + region[3]) / 2 - oy)
    if not (0 <= cy < area.shape[0] and 0 <= int(cx) < area.shape[1]) or not area[cy, int(cx)]:
        return [region]
    # The clear run through the middle column on each row, as (left, right) about cx.
    left = np.full(area.shape[0], np.inf)
    right = np.full(area.shape[0], -np.inf)
    column = int(cx)
    for row in range(area.shape[0]):
        if not area[row, column]:
            continue
        line = area[row]
        stops = np.flatnonzero(~line[:column])
        left[row] = stops[-1] + 1 if stops.size else 0
        stops = np.flatnonzero(~line[column:])
        right[row] = column + stops[0] if stops.size else area.shape[1]
    half_widest = min(cx - left[cy], right[cy] - cx) - inset
    half_own = (region[2] - region[0]) / 2
    rects = [region]
    for half in np.linspace(half_own, half_widest, steps)[1:]:
        fits = (left <= cx - half - inset) & (right >= cx + half + inset)
        top = bottom = cy
        while top > 0 and fits[top - 1]:
            top -= 1
        while bottom < area.shape[0] - 1 and fits[bottom + 1]:
            bottom += 1
        rect = [int(round(ox + cx - half)), int(round(oy + top + inset)), int(round(ox + cx + half)),
                int(round(oy + bottom + 1 - inset))]
        if rect[3] - rect[1] >= size:
            rects.append(rect)
    return rects


def reflowed_region(block, text, background, target_lang, region):
    """For a horizontal translation in a tall region (a column's balloon), the rectangle of the
    balloon where it takes the largest size, the narrowest of equals; any other region as it is."""
    width, height = region[2] - region[0], region[3] - region[1]
    if height < TALL_REGION * width or _vertical_target(block, target_lang) or not text:
        return region
    font_id = fonts.normalise_font_id(None, target_lang, text)
    style = text_layout.Style(font_id, MIN_FONT_SIZE, language=fonts.script_language(target_lang, text))
    minimum = min_font_size(background.shape[0])
    max_size = max(minimum, int(max(MIN_FONT_SIZE, int(block.get("lineSize") or 24)) * 1.1))
    best, best_size = region, -1
    for rect in balloon_rects(block, background, region):
        w, h = rect[2] - rect[0], rect[3] - rect[1]
        size, _ = text_layout.fit(text, style, w, h, line_height_ratio=LINE_HEIGHT_RATIO, min_size=minimum,
                                  max_size=max_size)
        whole = text_layout.widest_word(text, style.resized(size)) <= w + 0.5
        if whole and size > best_size:
            best, best_size = rect, size
    return best


def _vertical_target(block, target_lang):
    return bool(block.get("vertical")) and languages.normalise(target_lang) in VERTICAL_TARGETS


def _largest_clear_rect(area, rect, step):
    """Grows a rectangle side by side while it stays (almost) within the clear area, keeping near
    the shape of the text it started from."""
    integral = cv2.integral(area.astype(np.uint8))
    limit_h, limit_w = area.shape

    def clear_share(r):
        x0, y0, x1, y1 = r
        total = max(1, (x1 - x0) * (y1 - y0))
        return (integral[y1, x1] - integral[y0, x1] - integral[y1, x0] + integral[y0, x0]) / total

    rect = list(rect)
    across = max(1, int(round(step * min(1.0, max(0.3, (rect[3] - rect[1]) / max(1, rect[2] - rect[0]))))))
    steps = (step, across, step, across)
    growing = [True, True, True, True]
    while any(growing):
        for side in range(4):
            if not growing[side]:
                continue
            trial = list(rect)
            trial[side] += -steps[side] if side < 2 else steps[side]
            trial = [max(0, trial[0]), max(0, trial[1]), min(limit_w, trial[2]), min(limit_h, trial[3])]
            strip = list(trial)
            if side == 0:
                strip[2] = rect[0]
            elif side == 1:
                strip[3] = rect[1]
            elif side == 2:
                strip[0] = rect[2]
            else:
                strip[1] = rect[3]
            if trial == rect or strip[2] <= strip[0] or strip[3] <= strip[1] or clear_share(strip) < 0.97:
                growing[side] = False
            else:
                rect = trial
    return rect


def separate(regions):
    """Regions that overlap are cut apart midway along the axis where they overlap least."""
    regions = [list(r) for r in regions]
    for i in range(len(regions)):
        for j in range(i + 1, len(regions)):
            a, b = regions[i], regions[j]
            overlap_x = min(a[2], b[2]) - max(a[0], b[0])
            overlap_y = min(a[3], b[3]) - max(a[1], b[1])
            if overlap_x <= 0 or overlap_y <= 0:
                continue
            if overlap_x < overlap_y:
                first, second = (a, b) if a[0] <= b[0] else (b, a)
                middle = (first[2] + second[0]) // 2
                first[2], second[0] = middle - 1, middle + 1
            else:
                first, second = (a, b) if a[1] <= b[1] else (b, a)
                middle = (first[3] + second[1]) // 2
                first[3], second[1] = middle - 1, middle + 1
    return regions


def colours_for(block, background, box):
    """(fill, stroke or None) colour texts: the original text colour when it stands out from the
    cleaned background, else black or white; the original outline is kept where there was one."""
    x, y, w, h = box
    patch = background[y:y + h, x:x + w].reshape(-1, 3)
    ground = tuple(patch.mean(axis=0)) if patch.size else (255, 255, 255)
    original = colours.parse(block.get("textColor") or "#000000")[:3]
    outline = block.get("outlineColor")
    if outline:
        # Outlined lettering reads against its outline, whatever lies behind it.
        stroke = colours.parse(outline)[:3]
        if colours.contrast_ratio(original, stroke) >= 3:
            return colours.to_hex(original), colours.to_hex(stroke)
    if colours.contrast_ratio(original, ground) >= 4.5:
        fill = original
    else:
        fill = (0, 0, 0) if colours.contrast_ratio((0, 0, 0), ground) >= colours.contrast_ratio(
            (255, 255, 255), ground) else (255, 255, 255)
    if patch.size and float(patch.std(axis=0).max()) > BUSY_GROUND:
        # Over busy artwork a halo of the other extreme keeps the letters apart from it.
        return colours.to_hex(fill), colours.to_hex((255, 255, 255) if colours.relative_luminance(fill) < 0.5
                                                    else (0, 0, 0))
    return colours.to_hex(fill), None


# Vertical presentation forms of the punctuation that turns in a column.
_VERTICAL_FORMS = str.maketrans({"，": "︐", "、": "︑", "。": "︒", "：": "︓", "；": "︔", "！": "︕", "？": "︖",
                                 "…": "︙", "（": "︵", "）": "︶", "「": "﹁", "」": "﹂", "『": "﹃", "』": "﹄",
                                 "ー": "丨", "—": "︱"})


def vertical_columns(text, rows):
    """The text's characters, in their vertical forms, in columns of at most `rows`, first (rightmost)
    column first. No column begins with closing punctuation or a small kana and none ends with an
    opening bracket: the character that would stand there moves on to the next column with its
    neighbour, leaving its column a place short."""
    columns = [[]]
    # The rules see the horizontal forms too: "ー" becomes a plain stroke in a column.
    for unit in text_layout.keep_together([c for c in text if not c.isspace()]):
        if columns[-1] and len(columns[-1]) + len(unit) > rows:
            columns.append([])
        for char in unit.translate(_VERTICAL_FORMS):
            # A run longer than a whole column is cut where it must be.
            if len(columns[-1]) == rows:
                columns.append([])
            columns[-1].append(char)
    return columns


def vertical_text(text, rows):
    """The text set in columns of `rows` characters, read from right to left, as lines of a
    right-aligned horizontal text box (the columns' characters side by side, right column last).

    The last column, the leftmost, may end early: right alignment keeps the rows below its end under
    the columns they belong to. A column that ends early elsewhere is filled with ideographic spaces,
    which keep their place in a line."""
    columns = vertical_columns(text, rows)
    lines = []
    for row in range(max(len(column) for column in columns)):
        cells = [column[row] if row < len(column) else text_layout.KEPT_SPACE for column in columns[:-1]]
        if row < len(columns[-1]):
            cells.append(columns[-1][row])
        lines.append("".join(reversed(cells)))
    return "\n".join(lines)


def _fit_vertical(text, region, max_size):
    """(size, rows, columns) of the largest size whose columns fit the region."""
    x0, y0, x1, y1 = region
    count = len([c for c in text if not c.isspace()])
    for size in range(max(MIN_FONT_SIZE, max_size), MIN_FONT_SIZE - 1, -1):
        rows = min(count, max(1, int((y1 - y0) // round(size * VERTICAL_ROW))))
        columns = len(vertical_columns(text, rows))
        if columns * size * VERTICAL_COLUMN <= (x1 - x0):
            return size, rows, columns
    rows = min(count, max(1, int((y1 - y0) // round(MIN_FONT_SIZE * VERTICAL_ROW))))
    return MIN_FONT_SIZE, rows, len(vertical_columns(text, rows))


def _tilt(block):
    """Degrees (clockwise) to turn a horizontal block's translation, as its source lines are turned."""
    angle = float(block.get("angle") or 0.0)
    return angle if not block.get("vertical") and MIN_TILT <= abs(angle) <= MAX_TILT else 0.0


def _inscribed(region, angle):
    """The box about the region's centre that, turned by `angle` degrees, just fills the region."""
    x0, y0, x1, y1 = region
    width, height = x1 - x0, y1 - y0
    cos, sin = math.cos(math.radians(abs(angle))), math.sin(math.radians(abs(angle)))
    inner_w = (width * cos - height * sin) / (cos * cos - sin * sin)
    inner_h = (height * cos - width * sin) / (cos * cos - sin * sin)
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    return [int(math.ceil(cx - inner_w / 2)), int(math.ceil(cy - inner_h / 2)), int(cx + inner_w / 2),
            int(cy + inner_h / 2)]


def _turned_origin(x, y, w, h, angle):
    """Where a box turned about its top-left corner must stand for its centre to stay at the centre of
    the upright box (x, y, w, h)."""
    cos, sin = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    cx, cy = x + w / 2, y + h / 2
    return round(cx - (cos * w / 2 - sin * h / 2), 2), round(cy - (sin * w / 2 + cos * h / 2), 2)


def text_node(block, text, background, target_lang, region=None):
    height, width = background.shape[:2]
    region = region or text_region(block, background)
    angle = _tilt(block)
    if angle:
        inner = _inscribed(region, angle)
        # A tilted text set in a box much smaller than its region would lose more size than it gains
        # in likeness: it stands upright.
        if (inner[2] - inner[0]) >= 0.75 * (region[2] - region[0]) and (inner[3] - inner[1]) >= 0.75 * (region[3] - region[1]):
            region = inner
        else:
            angle = 0.0
    x, y = region[0], region[1]
    w, h = max(1, region[2] - region[0]), max(1, region[3] - region[1])
    font_id = fonts.normalise_font_id(None, target_lang, text)
    original_size = max(MIN_FONT_SIZE, int(block.get("lineSize") or 24))
    max_size = max(MIN_FONT_SIZE, int(original_size * 1.1))
    vertical = _vertical_target(block, target_lang)
    minimum = min_font_size(height)
    if vertical:
        size, rows, columns = _fit_vertical(text, region, max_size)
        shown = vertical_text(text, rows)
        rows = shown.count("\n") + 1
        line_height = round(size * VERTICAL_ROW)
        letter_spacing = round(size * (VERTICAL_COLUMN - 1))
        needed_w, needed_h = columns * (size + letter_spacing), rows * line_height
        # The columns stand where the original ones stood, inside the region.
        centre = (block["box"][0] + block["box"][2]) / 2
        x = int(max(region[0], min(region[2] - needed_w, centre - needed_w / 2)))
        x = int(max(0, min(width - needed_w, x)))
        y = int(max(0, min(height - needed_h, (region[1] + region[3]) / 2 - needed_h / 2)))
        w, h = int(min(width - x, needed_w + 1)), int(min(height - y, needed_h))
        align = "right"
    else:
        style = text_layout.Style(font_id, MIN_FONT_SIZE, language=fonts.script_language(target_lang, text))
        size, lines = text_layout.fit(text, style, w, h, wrap="normal", line_height_ratio=LINE_HEIGHT_RATIO,
                                      min_size=minimum, max_size=max(minimum, max_size))
        shown, letter_spacing = text, 0
        line_height = round(size * LINE_HEIGHT_RATIO)
        widest = max((text_layout.measure(line, style.resized(size)) for line in lines), default=0)
        if widest > w:
            # A word wider than the region even at the smallest size: the box widens around its centre.
            centre = x + w / 2
            w = int(min(width, np.ceil(widest) + 2))
            x = int(max(0, min(width - w, centre - w / 2)))
        else:
            # Lines of even length, as a letterer sets them; the slack keeps the editor's own wrapping,
            # measured a little differently, on the same breaks.
            balanced = text_layout.balanced_width(text, style.resized(size), w) + int(np.ceil(size * 0.25))
            if balanced < w:
                x, w = int(round(x + (w - balanced) / 2)), balanced
        needed = line_height * len(lines)
        if needed > h:
            # Even the smallest size overflows: the box grows around its centre, inside the page.
            centre = y + h / 2
            y = int(max(0, min(height - needed, centre - needed / 2)))
            h = min(height - y, needed)
        align = "center"
    fill, stroke = colours_for(block, background, (x, y, w, h))
    if angle:
        x, y = _turned_origin(x, y, w, h, angle)
    node = {
        "tag": "Text",
        "id": new_node_id(),
        "name": text if len(text) <= 24 else text[:23] + "…",
        "x": x, "y": y, "width": w, "height": h,
        "text": shown,
        "fontSize": size,
        "fontWeight": "normal",
        "italic": False,
        "fontFamily": font_id,
        "textAlign": align,
        "verticalAlign": "middle",
        "lineHeight": line_height,
        "letterSpacing": letter_spacing,
        "textWrap": "normal",
        "fill": fill,
        "strokeWidth": 0,
        "rotation": angle,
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
    if stroke:
        stroke_width = max(1, round(size * (0.1 if block.get("outlineColor") else 0.06)))
        node["stroke"] = [{"type": "solid", "color": stroke, "style": {"strokeWidth": stroke_width}}]
        node["strokeWidth"] = stroke_width
    return node


def _band_angle(block):
    """Degrees (clockwise) of a horizontal block turned too far to be set in an upright box, else 0."""
    angle = float(block.get("angle") or 0.0)
    return angle if not block.get("vertical") and MAX_TILT < abs(angle) <= MAX_BAND_TILT else 0.0


def banded_node(block, text, background, target_lang, angle):
    """The node of a block turned by `angle` degrees, laid out on the page seen level about the
    block's centre (the band it lies on running straight across) and turned back alike."""
    height, width = background.shape[:2]
    x0, y0, x1, y1 = block["box"]
    centre = ((x0 + x1) / 2, (y0 + y1) / 2)
    # Turning the page by the angle, counter-clockwise as shown, lays the text level.
    level = cv2.getRotationMatrix2D(centre, angle, 1.0)
    # Off the page the level picture takes a colour far from the band's, so no clear ground is found there.
    ground = np.median(background[max(0, y0):y1, max(0, x0):x1].reshape(-1, 3), axis=0)
    off_page = tuple(0 if value > 127 else 255 for value in ground)
    upright = cv2.warpAffine(np.ascontiguousarray(background), level, (width, height), borderMode=cv2.BORDER_CONSTANT,
                             borderValue=off_page)
    straight = dict(block, angle=0.0, lines=None, box=_level_box(block, level, angle, centre, background.shape))
    node = text_node(straight, text, upright, target_lang, text_region(straight, upright))
    # The node's centre back on the page, and the node turned about it.
    back = cv2.invertAffineTransform(level)
    middle = back @ np.array([node["x"] + node["width"] / 2, node["y"] + node["height"] / 2, 1.0])
    node["x"], node["y"] = _turned_origin(middle[0] - node["width"] / 2, middle[1] - node["height"] / 2,
                                          node["width"], node["height"], angle)
    node["rotation"] = angle
    node["x"], node["y"] = _on_page(node, angle, width, height)
    return node


def _level_box(block, level, angle, centre, shape):
    """The box of the block's text on the page turned level: from its lines' glyph quadrilaterals, or
    estimated from the page box that holds it turned (which overshoots for lines of unlike length)."""
    quads = [line_frames.glyph_quad(line, shape) for line in block.get("lines") or []]
    if quads and all(quad is not None for quad in quads):
        points = cv2.transform(np.concatenate(quads)[None], level)[0]
        return [int(np.floor(points[:, 0].min())), int(np.floor(points[:, 1].min())),
                int(np.ceil(points[:, 0].max())), int(np.ceil(points[:, 1].max()))]
    x0, y0, x1, y1 = block["box"]
    cos, sin = math.cos(math.radians(abs(angle))), math.sin(math.radians(abs(angle)))
    size = max(8, int(block.get("lineSize") or 16))
    text_w = max(size, ((x1 - x0) * cos - (y1 - y0) * sin) / (cos * cos - sin * sin))
    text_h = max(size, ((y1 - y0) * cos - (x1 - x0) * sin) / (cos * cos - sin * sin))
    return [int(round(centre[0] - text_w / 2)), int(round(centre[1] - text_h / 2)),
            int(round(centre[0] + text_w / 2)), int(round(centre[1] + text_h / 2))]


def _corners(node, angle):
    """The page corners of a node turned by `angle` degrees about its top-left corner."""
    cos, sin = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    x, y, w, h = node["x"], node["y"], node["width"], node["height"]
    return [(x + cos * px - sin * py, y + sin * px + cos * py) for px, py in ((0, 0), (w, 0), (w, h), (0, h))]


def _on_page(node, angle, width, height):
    """The node's origin moved the least to bring it whole onto the page: along its band where that
    is enough, else straight in from the edges it crosses."""
    corners = _corners(node, angle)
    cos, sin = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    low, high = -math.inf, math.inf
    for px, py in corners:
        for position, step, limit in ((px, cos, width), (py, sin, height)):
            # position + t * step must stay within [0, limit].
            if abs(step) < 1e-9:
                if not 0 <= position <= limit:
                    low, high = math.inf, -math.inf
                continue
            bounds = sorted(((0 - position) / step, (limit - position) / step))
            low, high = max(low, bounds[0]), min(high, bounds[1])
    if low <= high:
        shift = min(max(0.0, low), high)
        return round(node["x"] + shift * cos, 2), round(node["y"] + shift * sin, 2)
    xs, ys = [px for px, _ in corners], [py for _, py in corners]
    return (round(node["x"] + _inward(min(xs), max(xs), width), 2),
            round(node["y"] + _inward(min(ys), max(ys), height), 2))


def _inward(start, end, limit):
    """The shift that brings [start, end] within [0, limit], or centres it there when it is longer."""
    if end - start > limit:
        return (limit - start - end) / 2
    return -start if start < 0 else (limit - end if end > limit else 0.0)


def layout_page(blocks, texts, background, target_lang):
    """Text nodes for every block that has text, in reading order, each inside its own region and
    apart from the others."""
    background = np.asarray(background)
    placed = [(block, (texts.get(block["id"]) or "").strip()) for block in blocks]
    placed = [(block, text) for block, text in placed if text]
    banded = {index for index, (block, _) in enumerate(placed) if _band_angle(block)}
    nodes = [banded_node(block, text, background, target_lang, _band_angle(block)) if index in banded else None
             for index, (block, text) in enumerate(placed)]
    placed_upright = [pair for index, pair in enumerate(placed) if index not in banded]
    regions = iter(separate([reflowed_region(block, text, background, target_lang, text_region(block, background))
                             for block, text in placed_upright]))
    return [node or text_node(block, text, background, target_lang, next(regions))
            for node, (block, text) in zip(nodes, placed)]
