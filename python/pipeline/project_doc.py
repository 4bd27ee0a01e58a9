"""The project document of a translated page, in the form the editor reads and writes.

`read` accepts what any writer produced (pipeline, cloud flow, editor); `write` gives the editor's
form byte for byte: top-level keys in a fixed order, two-space indent, numbers as the editor's
JSON writer spells them.
"""

import json
import math
import re
from decimal import Decimal

VERSION = 1
PAGE_ID = "editor-page"
BASE_IMAGE_ID = "editor-image"
BASE_IMAGE_IDS = ("editor-image", "base-image")
KNOWN_KEYS = ("version", "fileName", "sourceImageUrl", "targetLang", "document", "canvas")


class DocumentError(ValueError):
    pass


def new_page_settings(width=1080, height=1920):
    return {
        "width": width,
        "height": height,
        "clipContent": True,
        "showRulers": False,
        "backgroundType": "color",
        "backgroundColor": "transparent",
        "backgroundImageUrl": "",
    }


def is_base_image_id(node_id):
    return node_id in BASE_IMAGE_IDS


def _reject_constant(name):
    raise ValueError(f"{name} is not a JSON value")


def _js_int(text):
    # The editor holds every number as a double: a literal too long for an exact int past that
    # range (even past Python's digit limit) is read as the double it becomes there.
    return int(text) if len(text) <= 300 else float(text)


def read(text):
    """The document as a dict of fileName, sourceImageUrl, targetLang (when text), document, canvas and
    extra (unknown top-level keys); raises DocumentError for text the editor would not open."""
    if text.startswith("\ufeff"):
        text = text[1:]
    try:
        parsed = json.loads(text, parse_constant=_reject_constant, parse_int=_js_int)
    except (ValueError, RecursionError) as error:
        raise DocumentError(f"project document is not JSON: {error}") from None
    if not isinstance(parsed, dict):
        raise DocumentError("project document is not a JSON object")
    if "canvas" not in parsed:
        raise DocumentError("project document has no canvas")
    canvas, settings = parsed["canvas"], parsed.get("document", None)
    if canvas is not None and not isinstance(canvas, dict):
        raise DocumentError("project canvas is neither an object nor null")
    if "document" in parsed and not isinstance(settings, dict):
        raise DocumentError("project page settings are not an object")
    project = {
        "fileName": parsed["fileName"] if isinstance(parsed.get("fileName"), str) else "",
        "sourceImageUrl": parsed["sourceImageUrl"] if isinstance(parsed.get("sourceImageUrl"), str) else "",
    }
    if isinstance(parsed.get("targetLang"), str):
        project["targetLang"] = parsed["targetLang"]
    project["document"] = settings if "document" in parsed else new_page_settings()
    project["canvas"] = canvas
    project["extra"] = {key: value for key, value in parsed.items() if key not in KNOWN_KEYS}
    return project


def write(project):
    """The editor's text of a document (as `read` or `build` gives it), without a trailing newline."""
    ordered = {"version": VERSION, "fileName": project["fileName"], "sourceImageUrl": project["sourceImageUrl"]}
    if project.get("targetLang"):
        ordered["targetLang"] = project["targetLang"]
    ordered["document"] = project["document"]
    ordered["canvas"] = project["canvas"]
    for key, value in (project.get("extra") or {}).items():
        ordered.setdefault(key, value)
    return _dumps(ordered, "")


def _dumps(value, indent):
    if isinstance(value, dict):
        if not value:
            return "{}"
        inner = indent + "  "
        items = (f"{inner}{_string(key)}: {_dumps(item, inner)}" for key, item in _js_key_order(value))
        return "{\n" + ",\n".join(items) + "\n" + indent + "}"
    if isinstance(value, (list, tuple)):
        if not value:
            return "[]"
        inner = indent + "  "
        return "[\n" + ",\n".join(inner + _dumps(item, inner) for item in value) + "\n" + indent + "]"
    if isinstance(value, str):
        return _string(value)
    if value is True:
        return "true"
    if value is False:
        return "false"
    if value is None:
        return "null"
    if isinstance(value, int):
        return str(value) if abs(value) < 2 ** 53 else _number(float(value))
    if isinstance(value, float):
        return _number(value)
    raise TypeError(f"{type(value).__name__} cannot be written into a project document")


def _is_array_index(key):
    return key.isascii() and key.isdigit() and len(key) <= 10 and (key == "0" or key[0] != "0") and int(key) < 2 ** 32 - 1


def _js_key_order(mapping):
    """The order the editor's objects hold keys in: array-index keys ascending first, then the rest
    in insertion order."""
    pairs = [(str(key), item) for key, item in mapping.items()]
    indices = sorted((pair for pair in pairs if _is_array_index(pair[0])), key=lambda pair: int(pair[0]))
    return indices + [pair for pair in pairs if not _is_array_index(pair[0])]


_LONE_SURROGATE = re.compile("[\ud800-\udfff]")


def _string(text):
    # json.dumps escapes exactly what the editor's writer escapes, except lone surrogates.
    return _LONE_SURROGATE.sub(lambda match: f"\\u{ord(match.group()):04x}", json.dumps(text, ensure_ascii=False))


def _number(value):
    """A float spelt as the editor's JSON writer spells it (shortest digits, its exponent rules)."""
    if not math.isfinite(value):
        return "null"
    if value == 0:
        return "0"
    sign = "-" if value < 0 else ""
    digits_tuple, exponent = Decimal(repr(abs(value))).normalize().as_tuple()[1:]
    digits = "".join(map(str, digits_tuple))
    point = len(digits) + exponent  # value = 0.<digits> x 10^point
    if len(digits) <= point <= 21:
        text = digits + "0" * (point - len(digits))
    elif 0 < point <= 21:
        text = digits[:point] + "." + digits[point:]
    elif -6 < point <= 0:
        text = "0." + "0" * -point + digits
    else:
        power = point - 1
        mantissa = digits if len(digits) == 1 else digits[0] + "." + digits[1:]
        text = f"{mantissa}e{'+' if power >= 0 else '-'}{abs(power)}"
    return sign + text


def build(file_name, image_path, width, height, target_lang, text_nodes):
    """The document of a page that the pipeline laid out: its text boxes over the locked base image."""
    base_image = {
        "tag": "Image",
        "id": BASE_IMAGE_ID,
        "name": file_name,
        "url": image_path,
        "x": 0, "y": 0, "width": width, "height": height,
        "editable": False,
        "draggable": False,
        "hittable": True,
        "locked": True,
    }
    project = {"version": VERSION, "fileName": file_name, "sourceImageUrl": image_path}
    if target_lang:
        project["targetLang"] = target_lang
    project["document"] = new_page_settings(width, height)
    project["canvas"] = {
        "tag": "Frame",
        "id": PAGE_ID,
        "x": 0, "y": 0, "width": width, "height": height,
        "fill": "transparent",
        "overflow": "hide",
        "hitSelf": True,
        "hitChildren": True,
        "editable": False,
        "children": [base_image] + list(text_nodes),
    }
    return project
