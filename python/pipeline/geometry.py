"""Outlines of the document's shapes in their own (local) coordinates, as polygons."""

import math
import re

import numpy as np

from .node_values import finite_number

MAX_PATH_COMMANDS = 200_000


def corner_radii(value, width, height):
    if isinstance(value, (list, tuple)):
        radii = [finite_number(v) for v in list(value)[:4]] + [0.0] * (4 - min(4, len(value)))
    else:
        radii = [finite_number(value)] * 4
    limit = min(width, height) / 2
    return [min(max(0.0, r), limit) for r in radii]


def _arc(cx, cy, rx, ry, start, end, steps):
    angles = np.linspace(start, end, max(2, steps))
    return np.stack([cx + rx * np.cos(angles), cy + ry * np.sin(angles)], axis=1)


def rounded_rect(width, height, radii):
    tl, tr, br, bl = radii
    if not any(radii):
        return np.array([[0, 0], [width, 0], [width, height], [0, height]], np.float64)
    parts = []
    for radius, cx, cy, start in ((tl, tl, tl, math.pi), (tr, width - tr, tr, 1.5 * math.pi),
                                  (br, width - br, height - br, 0.0), (bl, bl, height - bl, 0.5 * math.pi)):
        steps = max(2, int(radius * 0.8))
        parts.append(_arc(cx, cy, radius, radius, start, start + math.pi / 2, steps) if radius > 0
                     else np.array([[cx, cy]], np.float64))
    return np.concatenate(parts)


def ellipse(width, height):
    steps = int(min(720, max(32, (width + height) * 1.2)))
    return _arc(width / 2, height / 2, width / 2, height / 2, 0, 2 * math.pi, steps)[:-1]


def star(width, height, corners, inner_radius):
    corners = max(3, min(int(finite_number(corners, 5)), 1000))
    inner = min(1.0, max(0.0, finite_number(inner_radius, 0.382)))
    points = []
    for index in range(corners * 2):
        angle = -math.pi / 2 + index * math.pi / corners
        scale = 1.0 if index % 2 == 0 else inner
        points.append((width / 2 + width / 2 * scale * math.cos(angle), height / 2 + height / 2 * scale * math.sin(angle)))
    return np.array(points, np.float64)


def regular_polygon(width, height, sides):
    sides = max(3, min(int(finite_number(sides, 3)), 1000))
    angles = -math.pi / 2 + np.arange(sides) * 2 * math.pi / sides
    return np.stack([width / 2 + width / 2 * np.cos(angles), height / 2 + height / 2 * np.sin(angles)], axis=1)


def point_list(values):
    """Points given as a flat list of numbers or as a list of {x, y}."""
    if not isinstance(values, list) or not values:
        return None
    if isinstance(values[0], dict):
        points = [(finite_number(p.get("x")), finite_number(p.get("y"))) for p in values if isinstance(p, dict)]
    else:
        numbers = [finite_number(v) for v in values]
        points = list(zip(numbers[0::2], numbers[1::2]))
    return np.array(points, np.float64) if len(points) >= 2 else None


_TOKEN = re.compile(r"[MmLlHhVvCcSsQqTtAaZz]|[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?")
_ARG_COUNT = {"M": 2, "L": 2, "H": 1, "V": 1, "C": 6, "S": 4, "Q": 4, "T": 2, "A": 7, "Z": 0}


def parse_path(data):
    """Subpaths of SVG path data as (points, closed) pairs, curves flattened."""
    tokens = _TOKEN.findall(data if isinstance(data, str) else "")
    subpaths, current, closed = [], [], False
    x = y = start_x = start_y = 0.0
    last_control = None
    command, index, done = None, 0, 0

    def finish():
        nonlocal current, closed
        if len(current) >= 2:
            subpaths.append((np.array(current, np.float64), closed))
        current, closed = [], False

    while index < len(tokens) and done < MAX_PATH_COMMANDS:
        token = tokens[index]
        if token.isalpha():
            command = token
            index += 1
            if command in "Zz":
                closed = True
                x, y = start_x, start_y
                finish()
                current = [(x, y)]
                last_control = None
                continue
        if command is None:
            break
        upper = command.upper()
        count = _ARG_COUNT[upper]
        args = tokens[index:index + count]
        if len(args) < count or any(a.isalpha() for a in args):
            break
        index += count
        done += 1
        values = [float(a) for a in args]
        relative = command.islower()
        base_x, base_y = (x, y) if relative else (0.0, 0.0)
        if upper == "M":
            finish()
            x, y = values[0] + base_x, values[1] + base_y
            start_x, start_y = x, y
            current = [(x, y)]
            command = "l" if relative else "L"
            last_control = None
            continue
        if not current:
            current = [(x, y)]
        if upper == "L":
            x, y = values[0] + base_x, values[1] + base_y
            current.append((x, y))
            last_control = None
        elif upper == "H":
            x = values[0] + (x if relative else 0.0)
            current.append((x, y))
            last_control = None
        elif upper == "V":
            y = values[0] + (y if relative else 0.0)
            current.append((x, y))
            last_control = None
        elif upper in "CS":
            if upper == "C":
                c1 = (values[0] + base_x, values[1] + base_y)
                c2, end = (values[2] + base_x, values[3] + base_y), (values[4] + base_x, values[5] + base_y)
            else:
                c1 = (2 * x - last_control[0], 2 * y - last_control[1]) if last_control else (x, y)
                c2, end = (values[0] + base_x, values[1] + base_y), (values[2] + base_x, values[3] + base_y)
            current.extend(_cubic((x, y), c1, c2, end))
            last_control, (x, y) = c2, end
        elif upper in "QT":
            if upper == "Q":
                control, end = (values[0] + base_x, values[1] + base_y), (values[2] + base_x, values[3] + base_y)
            else:
                control = (2 * x - last_control[0], 2 * y - last_control[1]) if last_control else (x, y)
                end = (values[0] + base_x, values[1] + base_y)
            current.extend(_quadratic((x, y), control, end))
            last_control, (x, y) = control, end
        elif upper == "A":
            end = (values[5] + base_x, values[6] + base_y)
            current.extend(_svg_arc((x, y), values[0], values[1], values[2], values[3] != 0, values[4] != 0, end))
            x, y = end
            last_control = None
    finish()
    return subpaths


def _cubic(p0, p1, p2, p3, steps=16):
    t = np.linspace(0, 1, steps + 1)[1:, None]
    p0, p1, p2, p3 = (np.array(p, np.float64) for p in (p0, p1, p2, p3))
    points = (1 - t) ** 3 * p0 + 3 * (1 - t) ** 2 * t * p1 + 3 * (1 - t) * t ** 2 * p2 + t ** 3 * p3
    return [tuple(p) for p in points]


def _quadratic(p0, p1, p2, steps=12):
    t = np.linspace(0, 1, steps + 1)[1:, None]
    p0, p1, p2 = (np.array(p, np.float64) for p in (p0, p1, p2))
    points = (1 - t) ** 2 * p0 + 2 * (1 - t) * t * p1 + t ** 2 * p2
    return [tuple(p) for p in points]


def _svg_arc(start, rx, ry, rotation, large, sweep, end, steps=24):
    """Endpoint-parameterised elliptical arc flattened to points (the SVG conversion to centre form)."""
    (x1, y1), (x2, y2) = start, end
    rx, ry = abs(rx), abs(ry)
    if rx == 0 or ry == 0 or (x1, y1) == (x2, y2):
        return [end]
    phi = math.radians(rotation)
    cos_phi, sin_phi = math.cos(phi), math.sin(phi)
    dx, dy = (x1 - x2) / 2, (y1 - y2) / 2
    xp, yp = cos_phi * dx + sin_phi * dy, -sin_phi * dx + cos_phi * dy
    scale = (xp * xp) / (rx * rx) + (yp * yp) / (ry * ry)
    if scale > 1:
        rx, ry = rx * math.sqrt(scale), ry * math.sqrt(scale)
    numerator = rx * rx * ry * ry - rx * rx * yp * yp - ry * ry * xp * xp
    denominator = rx * rx * yp * yp + ry * ry * xp * xp
    factor = math.sqrt(max(0.0, numerator / denominator)) if denominator else 0.0
    if large == sweep:
        factor = -factor
    cxp, cyp = factor * rx * yp / ry, -factor * ry * xp / rx
    cx = cos_phi * cxp - sin_phi * cyp + (x1 + x2) / 2
    cy = sin_phi * cxp + cos_phi * cyp + (y1 + y2) / 2

    def angle(ux, uy, vx, vy):
        return math.atan2(ux * vy - uy * vx, ux * vx + uy * vy)

    theta = angle(1, 0, (xp - cxp) / rx, (yp - cyp) / ry)
    delta = angle((xp - cxp) / rx, (yp - cyp) / ry, (-xp - cxp) / rx, (-yp - cyp) / ry)
    if not sweep and delta > 0:
        delta -= 2 * math.pi
    elif sweep and delta < 0:
        delta += 2 * math.pi
    points = []
    for t in np.linspace(0, 1, steps + 1)[1:]:
        a = theta + delta * t
        px, py = rx * math.cos(a), ry * math.sin(a)
        points.append((cos_phi * px - sin_phi * py + cx, sin_phi * px + cos_phi * py + cy))
    return points


def outline(node, tag, width, height):
    """(subpaths as (points, closed)) of a node's shape, or [] when it has none."""
    if tag in ("Rect", "Frame", "Box", "Image"):
        radii = corner_radii(node.get("cornerRadius", 0), width, height)
        return [(rounded_rect(width, height, radii), True)]
    if tag == "Ellipse":
        return [(ellipse(width, height), True)]
    if tag == "Star":
        return [(star(width, height, node.get("corners", 5), node.get("innerRadius", 0.382)), True)]
    if tag == "Polygon":
        points = point_list(node.get("points"))
        if points is not None:
            return [(points, True)]
        return [(regular_polygon(width, height, node.get("sides", 3)), True)]
    if tag == "Path" or tag == "Pen":
        return parse_path(node.get("path", ""))
    if tag == "Line":
        points = point_list(node.get("points"))
        if points is None:
            points = np.array([[0, 0], [width, 0]], np.float64)
        return [(points, False)]
    return []


def path_bounds(subpaths):
    if not subpaths:
        return 0.0, 0.0
    every = np.concatenate([points for points, _ in subpaths])
    return float(every[:, 0].max()), float(every[:, 1].max())
