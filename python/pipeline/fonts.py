"""The editor's font catalogue, its script classes, and the font files that draw each font.

Font files come from the editor font folder (`QUORVIN_EDITOR_FONTS_DIR`); where a file is
missing, the Noto and DejaVu fonts of the system stand in, chosen by script.
"""

import functools
import io
import json
import os

from PIL import ImageFont

from .files import write_bytes_atomic
from .font_coverage import covered_codes

# (id, family, weights)
CATALOGUE = [
    ("alibaba-puhuiti", "Alibaba PuHuiTi 3.0", (400, 700)),
    ("youshe-biaotihei", "YouSheBiaoTiHei", (400,)),
    ("noto-sans-kr", "Noto Sans KR", (400, 700)),
    ("noto-sans-arabic", "Noto Sans Arabic", (400, 700)),
    ("noto-sans-thai", "Noto Sans Thai", (400, 700)),
    ("noto-sans-cyrillic", "Noto Sans Cyrillic", (400, 700)),
    ("noto-sans-vietnamese", "Noto Sans Vietnamese", (400, 700)),
    ("noto-sans-devanagari", "Noto Sans Devanagari", (400, 700)),
    ("source-sans-3", "Source Sans 3", (400, 700)),
    ("inter", "Inter", (400, 700)),
    ("roboto", "Roboto", (400, 700)),
    ("open-sans", "Open Sans", (400, 700)),
    ("lato", "Lato", (400, 700)),
    ("merriweather", "Merriweather", (400, 700)),
    ("poppins", "Poppins", (400, 700)),
    ("nunito", "Nunito", (400, 700)),
    ("dancing-script", "Dancing Script", (400,)),
    ("great-vibes", "Great Vibes", (400,)),
    ("pacifico", "Pacifico", (400,)),
    ("lobster", "Lobster", (400,)),
    ("caveat", "Caveat", (400,)),
    ("kaushan-script", "Kaushan Script", (400,)),
    ("ma-shan-zheng", "Ma Shan Zheng", (400,)),
    ("zcool-kuaile", "ZCOOL KuaiLe", (400,)),
    ("zcool-qingke-huangyou", "ZCOOL QingKe HuangYou", (400,)),
    ("long-cang", "Long Cang", (400,)),
]
FONT_IDS = {font_id for font_id, _, _ in CATALOGUE}
FAMILY_TO_ID = {family: font_id for font_id, family, _ in CATALOGUE}
WEIGHTS = {font_id: weights for font_id, _, weights in CATALOGUE}

LATIN_FONTS = ("source-sans-3", "inter", "roboto", "open-sans", "lato", "merriweather", "poppins", "nunito",
               "dancing-script", "great-vibes", "pacifico", "lobster", "caveat", "kaushan-script")
CATEGORY_FONTS = {
    "zh": ("alibaba-puhuiti", "youshe-biaotihei", "ma-shan-zheng", "zcool-kuaile", "zcool-qingke-huangyou",
           "long-cang"),
    "jp": ("alibaba-puhuiti",),
    "ko": ("noto-sans-kr",),
    "ar": ("noto-sans-arabic",),
    "ru": ("noto-sans-cyrillic", "alibaba-puhuiti"),
    "th": ("noto-sans-thai",),
    "vi": ("alibaba-puhuiti", "noto-sans-vietnamese"),
    "hi": ("noto-sans-devanagari",),
    "lat": LATIN_FONTS,
}
CATEGORY_DEFAULT = {
    "zh": "alibaba-puhuiti", "jp": "alibaba-puhuiti", "ko": "noto-sans-kr", "ar": "noto-sans-arabic",
    "ru": "noto-sans-cyrillic", "th": "noto-sans-thai", "vi": "noto-sans-vietnamese", "hi": "noto-sans-devanagari",
    "lat": "source-sans-3",
}
LEGACY_FAMILIES = {
    "Montserrat": "source-sans-3", "Arial": "source-sans-3", "Helvetica": "source-sans-3",
    "Georgia": "source-sans-3", "Times New Roman": "source-sans-3", "Courier New": "source-sans-3",
    "Verdana": "source-sans-3", "PingFang SC": "alibaba-puhuiti", "Microsoft YaHei": "alibaba-puhuiti",
    "YouSheBiaoTiHei Regular": "youshe-biaotihei",
}

_VI_LETTERS = set("\u00c2\u00ca\u00d4\u00e0\u00e1\u00e2\u00e3\u00e8\u00e9\u00ea\u00ec\u00ed\u00f2\u00f3\u00f4\u00f5\u00f9\u00fa\u00fd")
_SCRIPT_RANGES = [
    ("ko", ((0xAC00, 0xD7AF), (0x1100, 0x11FF), (0x3130, 0x318F))),
    ("ar", ((0x0590, 0x05FF), (0x0600, 0x06FF), (0x0750, 0x077F), (0x08A0, 0x08FF), (0xFB50, 0xFDFF),
            (0xFE70, 0xFEFF))),
    ("th", ((0x0E00, 0x0E7F),)),
    ("hi", ((0x0900, 0x097F),)),
    ("ru", ((0x0400, 0x04FF), (0x0500, 0x052F))),
    ("vi", ((0x0100, 0x024F), (0x1E00, 0x1EFF))),
    ("jp", ((0x3040, 0x30FF), (0xFF65, 0xFF9F))),
    ("zh", ((0x4E00, 0x9FFF),)),
    ("lat", ((0x41, 0x5A), (0x61, 0x7A), (0xC0, 0x24F))),
]


def _in_category(char, category, ranges):
    code = ord(char)
    if category == "vi" and char in _VI_LETTERS:
        return True
    return any(low <= code <= high for low, high in ranges)


def detect_script_category(text):
    """The first script class (in a fixed order) of which the text holds a character, or None."""
    for category, ranges in _SCRIPT_RANGES:
        if any(_in_category(char, category, ranges) for char in text or ""):
            return category
    return None


def category_for_language(code):
    code = (code or "").lower()
    if code.startswith("zh") or code == "cht":
        return "zh"
    table = {"jp": "jp", "ja": "jp", "kor": "ko", "ko": "ko", "ara": "ar", "ar": "ar", "ru": "ru", "th": "th",
             "vie": "vi", "vi": "vi", "hi": "hi"}
    return table.get(code, "lat")


def default_font_for_language(code):
    code = (code or "").lower()
    if code.startswith("zh"):
        return "alibaba-puhuiti"
    table = {"ko": "noto-sans-kr", "kor": "noto-sans-kr", "ara": "noto-sans-arabic", "ar": "noto-sans-arabic",
             "ru": "noto-sans-cyrillic", "th": "noto-sans-thai", "vie": "noto-sans-vietnamese",
             "vi": "noto-sans-vietnamese", "hi": "noto-sans-devanagari"}
    return table.get(code, "source-sans-3")


def script_category(language, text=""):
    return detect_script_category(text) or category_for_language(language)


def script_language(language, text):
    """The language whose letter forms suit a text: Japanese or Korean text keeps its own forms
    even under another target language."""
    category = detect_script_category(text)
    return {"jp": "jp", "ko": "kor"}.get(category, language or "")


def _strip_quotes(value):
    value = value.strip()
    if len(value) >= 2 and value[0] == value[-1] and value[0] in "\"'":
        value = value[1:-1]
    return value


def normalise_font_id(value, language, text=""):
    """A catalogue font id for a stored font value, fitted to the script of the text."""
    if not value or not str(value).strip():
        candidate = default_font_for_language(language)
    else:
        name = _strip_quotes(str(value))
        candidate = (name if name in FONT_IDS else LEGACY_FAMILIES.get(name) or FAMILY_TO_ID.get(name)
                     or default_font_for_language(language))
    category = script_category(language, text)
    if candidate in CATEGORY_FONTS.get(category, LATIN_FONTS):
        return candidate
    return CATEGORY_DEFAULT.get(category, "source-sans-3")


# --- font files ---

SYSTEM_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-{}.ttc"
SYSTEM_NOTO = "/usr/share/fonts/truetype/noto/{}.ttf"
SYSTEM_DEJAVU = "/usr/share/fonts/truetype/dejavu/{}.ttf"
SYSTEM_EMOJI = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
_CJK_INDEX = {"jp": 0, "ko": 1, "zh": 2, "cht": 3}
EMOJI_SIZE = 109  # the only size of the colour emoji bitmaps


def editor_fonts_dir():
    folder = os.environ.get("QUORVIN_EDITOR_FONTS_DIR")
    if folder and os.path.isdir(folder):
        return folder
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    development = os.path.join(here, "..", "frontend", "public", "fonts", "editor")
    return development if os.path.isdir(development) else None


def _parse_ranges(text):
    """'U+0000-00FF,U+0131' as ((0, 255), (305, 305)); None when the face covers every character."""
    if not text:
        return None
    ranges = []
    for part in text.split(","):
        low, _, high = part.strip()[2:].partition("-")
        ranges.append((int(low, 16), int(high or low, 16)))
    return tuple(ranges)


@functools.lru_cache(maxsize=8)
def _editor_faces(folder):
    """The face table staged beside the editor fonts: (id, weight, file, ranges) in stylesheet order."""
    try:
        with open(os.path.join(folder, "faces.json"), encoding="utf-8") as handle:
            table = json.load(handle)
        return tuple((face["id"], face["weight"], face["file"], _parse_ranges(face.get("unicodeRange")))
                     for face in table)
    except (OSError, ValueError, KeyError, TypeError, AttributeError):
        return ()


def editor_faces(font_id, weight):
    """The editor's faces of a font at a weight, the one a stylesheet would pick for a character first."""
    folder = editor_fonts_dir()
    if not folder:
        return []
    faces = []
    for face_id, face_weight, file, ranges in reversed(_editor_faces(folder)):
        path = os.path.join(folder, file)
        if face_id == font_id and face_weight == weight and os.path.isfile(path):
            faces.append(Face(path, 0, ranges=ranges))
    return faces


class Face:
    """One font file (and face index inside a collection) with the characters it covers."""

    def __init__(self, path, index=0, synthetic_bold=False, italic=False, ranges=None):
        self.path, self.index = path, index
        # The characters a stylesheet would draw from this face; None: every one it has.
        self.ranges = ranges
        # Bold asked of a face without a bold weight is drawn thicker; italic missing is slanted.
        self.synthetic_bold, self.italic = synthetic_bold, italic
        self.emoji = path == SYSTEM_EMOJI

    def __repr__(self):
        return f"Face({os.path.basename(self.path)}#{self.index})"

    @functools.cached_property
    def cmap(self):
        return _cmap(self.path, self.index)

    def has(self, char):
        if char in "\n\r\t\u200b\u200c\u200d\ufe0f":
            return True
        code = ord(char)
        in_range = self.ranges is None or any(low <= code <= high for low, high in self.ranges)
        return in_range and code in self.cmap

    def font(self, size):
        if self.emoji:
            return _truetype(self.path, self.index, EMOJI_SIZE)
        return _truetype(self.path, self.index, max(1, int(round(size))))


@functools.lru_cache(maxsize=64)
def _cmap(path, index):
    from fontTools.ttLib import TTFont

    try:
        return covered_codes(TTFont(path, fontNumber=index, lazy=True))
    except Exception:
        return frozenset()


@functools.lru_cache(maxsize=256)
def _truetype(path, index, size):
    return ImageFont.truetype(_readable(path), size, index=index, layout_engine=ImageFont.Layout.RAQM)


# FreeType unpacks a WOFF2 file again for every size it opens (tens of milliseconds for a Chinese
# font); a copy unpacked once in the data folder opens in well under one.
def _unpacked_path(path):
    data_dir = os.environ.get("QUORVIN_DATA_DIR")
    if not data_dir or not path.endswith(".woff2"):
        return None
    try:
        stamp = os.stat(path)
    except OSError:
        return None
    name = f"{os.path.basename(path)[:-6]}-{stamp.st_size}-{stamp.st_mtime_ns}.sfnt"
    return os.path.join(data_dir, "cache", "fonts", name)


def _readable(path):
    unpacked = _unpacked_path(path)
    return unpacked if unpacked and os.path.isfile(unpacked) else path


def needs_unpacking(path):
    unpacked = _unpacked_path(path)
    return unpacked is not None and not os.path.isfile(unpacked)


def unpack_woff2(paths):
    """Unpacks the WOFF2 font files into the data folder's font cache, where missing; the names of
    those it could not unpack."""
    from fontTools.ttLib import woff2

    failed = []
    for path in filter(needs_unpacking, paths):
        data = io.BytesIO()
        try:
            woff2.decompress(path, data)
            write_bytes_atomic(_unpacked_path(path), data.getvalue())
        except Exception:  # noqa: BLE001 - fontTools and the disk report in many ways; the WOFF2 file still works
            failed.append(os.path.basename(path))
    return failed


def _system_faces(category, language, bold, italic):
    weight = "Bold" if bold else "Regular"
    cjk_index = _CJK_INDEX.get("cht" if (language or "").lower() in ("cht", "zh-tw", "zh-hk") else category, 2)
    noto_latin = "NotoSans-" + {(False, False): "Regular", (True, False): "Bold", (False, True): "Italic",
                                (True, True): "BoldItalic"}[(bold, italic)]
    script_files = {
        "ar": [f"NotoSansArabic-{weight}", f"NotoSansHebrew-{weight}"],
        "th": [f"NotoSansThai-{weight}"],
        "hi": [f"NotoSansDevanagari-{weight}"],
    }
    faces = []
    latin = Face(SYSTEM_NOTO.format(noto_latin), 0, italic=italic)
    latin_first = category in ("lat", "vi", "ru", None)
    if latin_first:
        faces.append(latin)
    for name in script_files.get(category, []):
        faces.append(Face(SYSTEM_NOTO.format(name)))
    faces.append(Face(SYSTEM_CJK.format(weight), cjk_index))
    if not latin_first:
        faces.append(latin)
    for name in ("NotoSansArabic", "NotoSansHebrew", "NotoSansThai", "NotoSansDevanagari"):
        faces.append(Face(SYSTEM_NOTO.format(f"{name}-{weight}")))
    faces.append(Face(SYSTEM_EMOJI, 0))
    faces.append(Face(SYSTEM_DEJAVU.format("DejaVuSans-Bold" if bold else "DejaVuSans")))
    return [face for face in faces if os.path.isfile(face.path)]


@functools.lru_cache(maxsize=128)
def face_chain(font_id, bold=False, italic=False, language=""):
    """Faces to draw a font with, best first: the editor's files, then system fonts of its script."""
    font_id = font_id if font_id in FONT_IDS else "alibaba-puhuiti"
    weight = 700 if bold and 700 in WEIGHTS[font_id] else 400
    faces = editor_faces(font_id, weight)
    for face in faces:
        face.synthetic_bold = bold and weight != 700
    category = {"alibaba-puhuiti": "zh", "youshe-biaotihei": "zh", "noto-sans-kr": "ko", "noto-sans-arabic": "ar",
                "noto-sans-thai": "th", "noto-sans-cyrillic": "ru", "noto-sans-vietnamese": "vi",
                "noto-sans-devanagari": "hi"}.get(font_id, "zh" if font_id in CATEGORY_FONTS["zh"] else "lat")
    if category == "zh" and category_for_language(language) == "jp":
        category = "jp"
    return tuple(faces + _system_faces(category, language, bold, italic))


def face_for(chain, char):
    for face in chain:
        if face.has(char):
            return face
    return chain[0]


if __name__ == "__main__":
    # python -m pipeline.fonts FILE...: unpacks WOFF2 files into the font cache; prints those it could not.
    import sys

    print("\n".join(unpack_woff2(sys.argv[1:])))
