"""Colour texts of the project document and contrast between colours."""

import re

_NAMED = {"transparent": (0, 0, 0, 0.0), "black": (0, 0, 0, 1.0), "white": (255, 255, 255, 1.0),
          "red": (255, 0, 0, 1.0), "green": (0, 128, 0, 1.0), "blue": (0, 0, 255, 1.0)}
_FUNCTIONAL = re.compile(r"^rgba?\(\s*([^)]*)\)$")


def parse(text, default=(0, 0, 0, 1.0)):
    """(r, g, b, alpha 0..1) of a CSS colour text: #rgb, #rgba, #rrggbb, #rrggbbaa, rgb(), rgba(), a few names."""
    if isinstance(text, dict):
        return _from_object(text, default)
    if not isinstance(text, str):
        return default
    value = text.strip().lower()
    if value in _NAMED:
        return _NAMED[value]
    match = _FUNCTIONAL.match(value)
    if match:
        parts = [p for p in re.split(r"[\s,/]+", match.group(1)) if p]
        try:
            channels = [_channel(p) for p in parts[:3]]
            alpha = _alpha(parts[3]) if len(parts) > 3 else 1.0
        except ValueError:
            return default
        if len(channels) != 3:
            return default
        return (*channels, alpha)
    digits = value[1:] if value.startswith("#") else value
    if not re.fullmatch(r"[0-9a-f]+", digits or "x"):
        return default
    if len(digits) in (3, 4):
        digits = "".join(c * 2 for c in digits)
    if len(digits) == 6:
        return (int(digits[0:2], 16), int(digits[2:4], 16), int(digits[4:6], 16), 1.0)
    if len(digits) == 8:
        return (int(digits[0:2], 16), int(digits[2:4], 16), int(digits[4:6], 16), int(digits[6:8], 16) / 255)
    return default


def _from_object(value, default):
    try:
        alpha = float(value.get("a", 1))
        return (int(value["r"]), int(value["g"]), int(value["b"]), max(0.0, min(1.0, alpha)))
    except (KeyError, TypeError, ValueError):
        return default


def _channel(part):
    if part.endswith("%"):
        return max(0, min(255, round(float(part[:-1]) * 2.55)))
    return max(0, min(255, round(float(part))))


def _alpha(part):
    if part.endswith("%"):
        return max(0.0, min(1.0, float(part[:-1]) / 100))
    return max(0.0, min(1.0, float(part)))


def to_hex(rgb):
    return "#%02x%02x%02x" % tuple(max(0, min(255, int(round(v)))) for v in rgb[:3])


def relative_luminance(rgb):
    def linear(channel):
        channel = channel / 255
        return channel / 12.92 if channel <= 0.03928 else ((channel + 0.055) / 1.055) ** 2.4

    r, g, b = (linear(v) for v in rgb[:3])
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast_ratio(a, b):
    la, lb = sorted((relative_luminance(a), relative_luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)
