"""The mask of the text to remove: the glyphs themselves, grown a little, never whole boxes
unless the background is too busy to tell glyphs from it."""

import cv2
import numpy as np

from . import colours
from .glyphs import RegionContrast
from .line_frames import LevelFrame, glyph_quad, grown_quad, is_tilted

# A region whose most common colour covers this share of it lies on a flat background (a balloon).
FLAT_SHARE = 0.4
FLAT_DISTANCE = 24
# Above this residual the ring around a line is texture, not a plain or graded background.
ROUGH_RING_NOISE = 10.0
TEXTURE_SHARE = 0.15
MISSED_GROUND_SHARE = 0.1
# Hatching and tone leave a residual above this; photo-like grain stays well below it and its
# glyphs still stand out from it.
TEXTURE_NOISE = 40.0
# How far past a line's end (in letter sizes) marks its box left out are looked for.
END_REACH = 1.0
END_SIDE = 0.4
# Over texture, pixels this close to the line's text colour are its marks.
MARK_COLOUR_DISTANCE = 60
# Small marks covering more than this share of the ground just around the zone (outside any line)
# are the ground's own pattern (tone dots, specks of hatching), not stray letters.
GROUND_MARK_SHARE = 0.02


def glyph_mask(rgb, blocks):
    """A uint8 mask (255 = remove) covering the glyphs of every recognised line."""
    height, width = rgb.shape[:2]
    mask = np.zeros((height, width), np.uint8)
    lines = [(line, max(4, int(block.get("lineSize") or 16)), block.get("textColor"))
             for block in blocks for line in block.get("lines") or [{"box": block["box"]}]]
    quads = [glyph_quad(line, rgb.shape) for line, _, _ in lines]
    # A tilted line is worked on seen level: its upright box takes in the ground beside its band.
    frames = [LevelFrame(rgb, quad, _frame_reach(size)) if is_tilted(quad) else None
              for (_, size, _), quad in zip(lines, quads)]
    areas = _line_areas((height, width), lines, quads)
    for (line, size, _), frame in zip(lines, frames):
        if frame is None:
            _add_line(rgb, mask, line["box"], size, areas)
        else:
            level = np.zeros(frame.picture.shape[:2], np.uint8)
            _add_line(frame.picture, level, frame.box, size, frame.level_mask(areas))
            frame.add_to_page(mask, level)
    # Once every line is in, what is left around a line's ends is not another line's text.
    for (line, size, text_colour), frame in zip(lines, frames):
        if frame is None:
            _add_line_ends(rgb, mask, line["box"], size, text_colour)
        else:
            level = frame.level_mask(mask)
            before = level.copy()
            _add_line_ends(frame.picture, level, frame.box, size, text_colour)
            frame.add_to_page(mask, np.where(level > before, 255, 0).astype(np.uint8))
    return mask


def _line_areas(shape, lines, quads):
    """Where the lines' own text lies (each line's glyph quadrilateral or box, grown as its mask
    area is): the ground around a line is what lies outside all of them."""
    areas = np.zeros(shape, np.uint8)
    for (line, size, _), quad in zip(lines, quads):
        x0, y0, x1, y1 = line["box"]
        corners = quad if quad is not None else [[x0, y0], [x1, y0], [x1, y1], [x0, y1]]
        cv2.fillPoly(areas, [np.round(grown_quad(corners, _margin(size))).astype(np.int32)], 255)
    return areas


def _margin(size):
    return max(2, int(size * 0.2))


def _frame_reach(size):
    """How far around a line's glyphs its level frame reaches: the ends' zone and the ring beyond it."""
    return END_REACH * size + max(4, size // 3) + 2


def _add_line_ends(rgb, mask, box, size, text_colour=None):
    """Marks just past a line's ends or beside it that its box left out (a question mark, the dots of
    an ellipsis, a full stop set off a column): small glyphs lying wholly within a letter's space of it."""
    x0, y0, x1, y1 = box
    along, across = int(round(END_REACH * size)), int(round(END_SIDE * size))
    if (y1 - y0) > 1.5 * (x1 - x0):
        zone = (x0 - across, y0 - along, x1 + across, y1 + along)
    else:
        zone = (x0 - along, y0 - across, x1 + along, y1 + across)
    region = RegionContrast(rgb, zone, pad=max(4, size // 3))
    if region.distance.size == 0:
        return
    ox, oy = region.offset
    if region.noise <= ROUGH_RING_NOISE:
        glyphs = region.glyphs(max(16.0, 2.5 * region.noise)).astype(np.uint8)
    elif text_colour:
        # Over texture no fit of the ground holds: marks are what has the line's own colour.
        colour = np.array(colours.parse(text_colour)[:3], np.int16)
        glyphs = (np.abs(region.rgb.astype(np.int16) - colour).max(axis=2) <= MARK_COLOUR_DISTANCE).astype(np.uint8)
    else:
        return  # artwork around the line: its strokes could not be told from marks
    count, labels, stats, _ = cv2.connectedComponentsWithStats(glyphs, connectivity=8)
    height, width = glyphs.shape
    small = np.zeros(count, bool)
    for index in range(1, count):
        x, y, w, h = stats[index][:4]
        # Strokes reaching the band around the zone run on beyond it: artwork, or another line.
        small[index] = x > 0 and y > 0 and x + w < width and y + h < height and max(w, h) <= size
    keep = small[labels]
    band = np.ones(keep.shape, bool)
    band[max(0, zone[1] - oy):max(0, zone[3] - oy), max(0, zone[0] - ox):max(0, zone[2] - ox)] = False
    band &= mask[oy:oy + height, ox:ox + width] == 0
    if band.any() and keep[band].mean() > GROUND_MARK_SHARE:
        return
    if keep.any():
        radius = max(1, int(round(size * 0.03)))
        kernel = cv2.getStructuringElement(cv2.MORPH_ELLIPSE, (2 * radius + 1, 2 * radius + 1))
        keep = cv2.dilate(keep.astype(np.uint8), kernel).astype(bool)
        mask[oy:oy + height, ox:ox + width][keep] = 255


def _add_line(rgb, mask, box, size, areas):
    """Marks the line's glyphs; `areas` (page-sized, like rgb) marks where any line's text lies."""
    margin = _margin(size)
    x0, y0, x1, y1 = box
    region = RegionContrast(rgb, (x0 - margin, y0 - margin, x1 + margin, y1 + margin), pad=max(4, size // 3))
    ox, oy = region.offset
    inner = np.zeros(region.distance.shape, bool)
    inner[max(0, y0 - margin - oy):max(0, y1 + margin - oy), max(0, x0 - margin - ox):max(0, x1 + margin - ox)] = True
    # A ring that fits no smooth background, or fits one unlike the line's own ground, may have
    # crossed a balloon's outline onto the artwork.
    flat = None
    threshold = max(16.0, 2.5 * region.noise)
    if region.noise > ROUGH_RING_NOISE or _fit_misses_ground(region, inner, threshold):
        flat = _flat_background_distance(region.rgb)
    # The ground around the line: neither its own area nor a neighbouring line's.
    ground = ~inner & (areas[oy:oy + inner.shape[0], ox:ox + inner.shape[1]] == 0)
    if flat is not None and (flat & ground).sum() > TEXTURE_SHARE * max(1, ground.sum()):
        flat = None  # unlike pixels all around the text: a texture (hatching, tone), not a balloon
    if flat is not None:
        # Inside a balloon its own colour is the background, whatever lies around the balloon.
        glyphs = _without_crossing_strokes(flat & inner, inner)
    elif region.noise > TEXTURE_NOISE:
        # Text on textured artwork (outlined captions over hatching or tone): no fit of the ground
        # tells the outline from the texture, so the text's own area goes.
        glyphs = inner
    else:
        glyphs = _without_crossing_strokes(region.glyphs(threshold) & inner, inner)
    if flat is not None or region.noise <= TEXTURE_NOISE:
        # Strokes grow by a few pixels to take their anti-aliased edges and thin outlines along.
        radius = max(1, int(round(size * 0.03)))
        kernel = cv2.getStructuringElement(cv2.MORPH_ELLIPSE, (2 * radius + 1, 2 * radius + 1))
        glyphs = cv2.dilate(glyphs.astype(np.uint8), kernel).astype(bool)
    view = mask[oy:oy + glyphs.shape[0], ox:ox + glyphs.shape[1]]
    view[glyphs] = 255


def _fit_misses_ground(region, inner, threshold):
    """Whether the background fitted to the ring takes much of the region's most common colour,
    where it lies in the line's own area, for text."""
    pixels = region.rgb.reshape(-1, 3)
    if pixels.shape[0] < 16:
        return False
    colour = _common_colour(pixels)
    ground = inner & (np.abs(region.rgb.astype(np.int16) - colour).max(axis=2) <= FLAT_DISTANCE)
    return bool(ground.any()) and float((region.distance[ground] > threshold).mean()) > MISSED_GROUND_SHARE


def _common_colour(pixels):
    bins = (pixels // 16).astype(np.int32)
    codes = bins[:, 0] * 256 + bins[:, 1] * 16 + bins[:, 2]
    common = np.bincount(codes).argmax()
    return np.median(pixels[codes == common], axis=0).astype(np.int16)


def _flat_background_distance(rgb):
    """Pixels unlike the region's most common colour, when that colour covers enough of the region
    to be its background; None for a graded or textured background."""
    pixels = rgb.reshape(-1, 3)
    if pixels.shape[0] < 16:
        return None
    distance = np.abs(rgb.astype(np.int16) - _common_colour(pixels)).max(axis=2)
    near = distance <= FLAT_DISTANCE
    if near.mean() < FLAT_SHARE:
        return None
    noise = 1.4826 * float(np.median(distance[near])) + 1e-3
    return distance > max(FLAT_DISTANCE, 3.5 * noise)


def _without_crossing_strokes(glyphs, inner):
    """Strokes that run right across the line's area (a balloon outline, a panel border) are
    part of the picture, not of the text."""
    rows, columns = np.nonzero(inner)
    if rows.size == 0:
        return glyphs
    top, bottom, left, right = rows.min(), rows.max(), columns.min(), columns.max()
    count, labels, stats, _ = cv2.connectedComponentsWithStats(glyphs.astype(np.uint8), connectivity=8)
    for index in range(1, count):
        x, y, w, h = stats[index][:4]
        if (y <= top and y + h - 1 >= bottom) or (x <= left and x + w - 1 >= right):
            glyphs[labels == index] = False
    return glyphs

