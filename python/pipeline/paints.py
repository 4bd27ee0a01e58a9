"""Paints of the project document (colours, linear and radial gradients, pictures), evaluated
over pixels as premultiplied RGBA in 0..1."""

import math

import cv2
import numpy as np

from . import colours
from .node_values import finite_number

_ALIGN_POINTS = {
    "top-left": (0, 0), "top": (0.5, 0), "top-right": (1, 0), "right": (1, 0.5), "bottom-right": (1, 1),
    "bottom": (0.5, 1), "bottom-left": (0, 1), "left": (0, 0.5), "center": (0.5, 0.5),
}


def paint_list(value):
    """The visible paints of a fill attribute, in drawing order."""
    if value is None or value == "":
        return []
    items = value if isinstance(value, list) else [value]
    result = []
    for item in items:
        if isinstance(item, str):
            result.append({"type": "solid", "color": item})
        elif isinstance(item, dict) and item.get("visible", True) is not False:
            result.append(item)
    return result


def is_visible(paint):
    kind = paint.get("type", "solid")
    if kind == "solid":
        return colours.parse(paint.get("color", "#000000"))[3] * finite_number(paint.get("opacity", 1), 1) > 0
    return True


def _stops(paint):
    raw = paint.get("stops") or []
    stops = []
    for index, stop in enumerate(raw):
        default_offset = index / (len(raw) - 1) if len(raw) > 1 else 0.0
        if isinstance(stop, str):
            offset, colour = default_offset, stop
        elif isinstance(stop, dict):
            offset = finite_number(stop.get("offset", default_offset), default_offset)
            colour = stop.get("color", "#000000")
        else:
            continue
        r, g, b, a = colours.parse(colour)
        stops.append((min(1.0, max(0.0, offset)), (r / 255, g / 255, b / 255, a)))
    stops.sort(key=lambda s: s[0])
    return stops or [(0.0, (0, 0, 0, 1.0))]


def _point(value, width, height, default):
    if isinstance(value, str):
        fx, fy = _ALIGN_POINTS.get(value, default)
        return fx * width, fy * height
    if isinstance(value, dict):
        x, y = finite_number(value.get("x")), finite_number(value.get("y"))
        if value.get("type") == "percent":
            return x * width, y * height
        return x, y
    return default[0] * width, default[1] * height


def _ramp(t, stops):
    t = np.clip(t, 0.0, 1.0)
    offsets = np.array([s[0] for s in stops], np.float32)
    result = np.empty(t.shape + (4,), np.float32)
    for channel in range(4):
        values = np.array([s[1][channel] for s in stops], np.float32)
        result[..., channel] = np.interp(t, offsets, values)
    result[..., :3] *= result[..., 3:4]
    return result


def evaluate(paint, lx, ly, width, height, image_loader):
    """Premultiplied RGBA of a paint at the local coordinates lx, ly of a box of width × height."""
    kind = paint.get("type", "solid")
    opacity = min(1.0, max(0.0, finite_number(paint.get("opacity", 1), 1)))
    if kind == "solid":
        r, g, b, a = colours.parse(paint.get("color", "#000000"))
        a *= opacity
        result = np.empty(lx.shape + (4,), np.float32)
        result[...] = (r / 255 * a, g / 255 * a, b / 255 * a, a)
        return result
    if kind == "linear":
        if "from" in paint or "to" in paint:
            x0, y0 = _point(paint.get("from"), width, height, (0.5, 0))
            x1, y1 = _point(paint.get("to"), width, height, (0.5, 1))
        else:
            # Top to bottom, turned clockwise by `rotation` about the centre, spanning the box.
            angle = math.radians(finite_number(paint.get("rotation")))
            dx, dy = -math.sin(angle), math.cos(angle)
            half = abs(dx) * width / 2 + abs(dy) * height / 2
            cx, cy = width / 2, height / 2
            x0, y0, x1, y1 = cx - dx * half, cy - dy * half, cx + dx * half, cy + dy * half
        vx, vy = x1 - x0, y1 - y0
        length = vx * vx + vy * vy or 1.0
        t = ((lx - x0) * vx + (ly - y0) * vy) / length
        return _ramp(t, _stops(paint)) * opacity
    if kind == "radial":
        x0, y0 = _point(paint.get("from"), width, height, (0.5, 0.5))
        x1, y1 = _point(paint.get("to"), width, height, (0.5, 1))
        radius = math.hypot(x1 - x0, y1 - y0) or 1.0
        ux, uy = (x1 - x0) / radius, (y1 - y0) / radius
        stretch = finite_number(paint.get("stretch", 1), 1) or 1.0
        along = (lx - x0) * ux + (ly - y0) * uy
        across = (-(lx - x0) * uy + (ly - y0) * ux) / stretch
        t = np.sqrt(along * along + across * across) / radius
        return _ramp(t, _stops(paint)) * opacity
    if kind == "image":
        return _image_paint(paint, lx, ly, width, height, image_loader) * opacity
    return np.zeros(lx.shape + (4,), np.float32)


def _image_paint(paint, lx, ly, width, height, image_loader):
    picture = image_loader(paint.get("url") or "")
    ih, iw = picture.shape[:2]
    mode = paint.get("mode", "cover")
    if mode in ("stretch", "normal") or width <= 0 or height <= 0:
        sx, sy = width / iw, height / ih
        ox = oy = 0.0
    else:
        scale = max(width / iw, height / ih) if mode == "cover" else min(width / iw, height / ih)
        sx = sy = scale
        ox, oy = (width - iw * scale) / 2, (height - ih * scale) / 2
    map_x = ((lx - ox) / sx).astype(np.float32)
    map_y = ((ly - oy) / sy).astype(np.float32)
    premultiplied = premultiply(picture)
    # A picture that covers its box is sampled up to its own edge; one fitted inside it leaves the rest empty.
    border = cv2.BORDER_CONSTANT if mode == "fit" else cv2.BORDER_REPLICATE
    return cv2.remap(premultiplied, map_x, map_y, cv2.INTER_LINEAR, borderMode=border, borderValue=0)


def premultiply(rgba_uint8):
    values = rgba_uint8.astype(np.float32) / 255.0
    values[..., :3] *= values[..., 3:4]
    return values
