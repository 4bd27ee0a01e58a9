"""A small ctypes binding of Tesseract's C API.

The library stays loaded with its models between calls, which the command-line
tool cannot do: loading a CJK model costs more than recognising a balloon.
"""

import ctypes
import ctypes.util
import os
import threading

import numpy as np

RIL_BLOCK, RIL_PARA, RIL_TEXTLINE, RIL_WORD, RIL_SYMBOL = range(5)

PSM_AUTO = 3
PSM_SINGLE_BLOCK_VERT_TEXT = 5
PSM_SINGLE_BLOCK = 6
PSM_SINGLE_LINE = 7
PSM_RAW_LINE = 13

WRITING_TOP_TO_BOTTOM = 2

PT_VERTICAL_TEXT = 7
TEXT_BLOCK_TYPES = {1, 2, 3, 7, 8}  # flowing, heading, pull-out, vertical, caption
RULE_BLOCK_TYPES = {12, 13, 14}  # horizontal and vertical lines, noise

_lib = None
_lib_lock = threading.Lock()


class TesseractError(RuntimeError):
    pass


def _load_library():
    global _lib
    with _lib_lock:
        if _lib is not None:
            return _lib
        name = ctypes.util.find_library("tesseract") or "libtesseract.so.5"
        try:
            lib = ctypes.CDLL(name)
        except OSError as error:
            raise TesseractError(f"Tesseract library not found ({error})") from error
        p, i, c, f = ctypes.c_void_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_float
        ip = ctypes.POINTER(ctypes.c_int)
        signatures = {
            "TessBaseAPICreate": (p, []),
            "TessBaseAPIDelete": (None, [p]),
            "TessBaseAPIInit2": (i, [p, c, c, i]),
            "TessBaseAPISetVariable": (i, [p, c, c]),
            "TessBaseAPISetPageSegMode": (None, [p, i]),
            "TessBaseAPISetImage": (None, [p, ctypes.c_void_p, i, i, i, i]),
            "TessBaseAPISetSourceResolution": (None, [p, i]),
            "TessBaseAPIRecognize": (i, [p, p]),
            "TessBaseAPIAnalyseLayout": (p, [p]),
            "TessBaseAPIGetIterator": (p, [p]),
            "TessBaseAPIClear": (None, [p]),
            "TessBaseAPIEnd": (None, [p]),
            "TessDeleteText": (None, [p]),
            "TessPageIteratorDelete": (None, [p]),
            "TessPageIteratorNext": (i, [p, i]),
            "TessPageIteratorIsAtBeginningOf": (i, [p, i]),
            "TessPageIteratorBoundingBox": (i, [p, i, ip, ip, ip, ip]),
            "TessPageIteratorBlockType": (i, [p]),
            "TessPageIteratorOrientation": (None, [p, ip, ip, ip, ctypes.POINTER(f)]),
            "TessResultIteratorDelete": (None, [p]),
            "TessResultIteratorNext": (i, [p, i]),
            "TessResultIteratorGetUTF8Text": (p, [p, i]),
            "TessResultIteratorConfidence": (f, [p, i]),
            "TessResultIteratorGetPageIterator": (p, [p]),
        }
        for fn_name, (restype, argtypes) in signatures.items():
            fn = getattr(lib, fn_name)
            fn.restype = restype
            fn.argtypes = argtypes
        _lib = lib
        return lib


def tessdata_dir():
    """The folder of the installed traineddata files."""
    explicit = os.environ.get("TESSDATA_PREFIX")
    if explicit and os.path.isdir(explicit):
        return explicit
    for candidate in ("/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tesseract-ocr/4.00/tessdata",
                      "/usr/share/tessdata", "/usr/local/share/tessdata"):
        if os.path.isdir(candidate):
            return candidate
    raise TesseractError("Tesseract language data not found")


def installed_languages():
    folder = tessdata_dir()
    return {name[: -len(".traineddata")] for name in os.listdir(folder) if name.endswith(".traineddata")}


class Symbol:
    __slots__ = ("text", "conf", "box")

    def __init__(self, text, conf, box):
        self.text, self.conf, self.box = text, conf, box


class Word:
    __slots__ = ("text", "conf", "box", "symbols")

    def __init__(self, text, conf, box, symbols=()):
        self.text, self.conf, self.box, self.symbols = text, conf, box, list(symbols)


class Line:
    __slots__ = ("words", "box")

    def __init__(self, words, box):
        self.words, self.box = words, box


class LayoutBlock:
    __slots__ = ("box", "block_type", "vertical", "lines")

    def __init__(self, box, block_type, vertical, lines):
        self.box, self.block_type, self.vertical, self.lines = box, block_type, vertical, lines


class Engine:
    """One initialised Tesseract instance for one language set. Not thread-safe: callers hold `lock`."""

    def __init__(self, languages):
        self._lib = _load_library()
        self.languages = languages
        self.lock = threading.Lock()
        self._handle = self._lib.TessBaseAPICreate()
        if not self._handle:
            raise TesseractError("Tesseract could not be created")
        # OEM 1: the LSTM recogniser, the only one the Debian models carry for every language.
        if self._lib.TessBaseAPIInit2(self._handle, tessdata_dir().encode(), languages.encode(), 1) != 0:
            self._lib.TessBaseAPIDelete(self._handle)
            self._handle = None
            raise TesseractError(f"Tesseract could not load the language model {languages}")
        self.set_variable("debug_file", "/dev/null")
        self.set_variable("user_defined_dpi", "300")

    def close(self):
        if self._handle:
            self._lib.TessBaseAPIEnd(self._handle)
            self._lib.TessBaseAPIDelete(self._handle)
            self._handle = None

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass

    def set_variable(self, name, value):
        self._lib.TessBaseAPISetVariable(self._handle, name.encode(), str(value).encode())

    def _set_image(self, gray):
        gray = np.ascontiguousarray(gray, dtype=np.uint8)
        height, width = gray.shape[:2]
        self._keep = gray  # Tesseract reads the buffer lazily; it must outlive the call.
        self._lib.TessBaseAPISetImage(self._handle, gray.ctypes.data, width, height, 1, gray.strides[0])
        self._lib.TessBaseAPISetSourceResolution(self._handle, 300)

    def _box(self, iterator, level):
        values = [ctypes.c_int() for _ in range(4)]
        if not self._lib.TessPageIteratorBoundingBox(iterator, level, *[ctypes.byref(v) for v in values]):
            return None
        return tuple(v.value for v in values)

    def analyse_layout(self, gray, psm=PSM_AUTO):
        """Text blocks and their lines found by the page layout analysis, without recognition."""
        lib = self._lib
        self._set_image(gray)
        lib.TessBaseAPISetPageSegMode(self._handle, psm)
        iterator = lib.TessBaseAPIAnalyseLayout(self._handle)
        blocks = []
        if not iterator:
            lib.TessBaseAPIClear(self._handle)
            return blocks
        try:
            current = None
            while True:
                if lib.TessPageIteratorIsAtBeginningOf(iterator, RIL_BLOCK):
                    orientation, direction, order = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
                    deskew = ctypes.c_float()
                    lib.TessPageIteratorOrientation(iterator, ctypes.byref(orientation), ctypes.byref(direction),
                                                    ctypes.byref(order), ctypes.byref(deskew))
                    block_type = lib.TessPageIteratorBlockType(iterator)
                    vertical = block_type == PT_VERTICAL_TEXT or direction.value == WRITING_TOP_TO_BOTTOM
                    current = LayoutBlock(self._box(iterator, RIL_BLOCK), block_type, vertical, [])
                    blocks.append(current)
                box = self._box(iterator, RIL_TEXTLINE)
                if box is not None and current is not None:
                    current.lines.append(Line([], box))
                if not lib.TessPageIteratorNext(iterator, RIL_TEXTLINE):
                    break
        finally:
            lib.TessPageIteratorDelete(iterator)
            lib.TessBaseAPIClear(self._handle)
        return blocks

    def recognise(self, gray, psm):
        """Recognises an image and gives its lines with their words (and the words' symbols) and
        confidences."""
        lib = self._lib
        self._set_image(gray)
        lib.TessBaseAPISetPageSegMode(self._handle, psm)
        if lib.TessBaseAPIRecognize(self._handle, None) != 0:
            lib.TessBaseAPIClear(self._handle)
            raise TesseractError("Tesseract recognition failed")
        iterator = lib.TessBaseAPIGetIterator(self._handle)
        lines = []
        if not iterator:
            lib.TessBaseAPIClear(self._handle)
            return lines
        page_iterator = lib.TessResultIteratorGetPageIterator(iterator)
        try:
            line, word = None, None
            while True:
                if line is None or lib.TessPageIteratorIsAtBeginningOf(page_iterator, RIL_TEXTLINE):
                    line = Line([], self._box(page_iterator, RIL_TEXTLINE))
                    lines.append(line)
                if word is None or lib.TessPageIteratorIsAtBeginningOf(page_iterator, RIL_WORD):
                    word = self._found(iterator, page_iterator, RIL_WORD)
                    if word is not None:
                        line.words.append(Word(word.text, word.conf, word.box))
                symbol = self._found(iterator, page_iterator, RIL_SYMBOL)
                if symbol is not None and word is not None:
                    line.words[-1].symbols.append(symbol)
                if not lib.TessResultIteratorNext(iterator, RIL_SYMBOL):
                    break
        finally:
            lib.TessResultIteratorDelete(iterator)
            lib.TessBaseAPIClear(self._handle)
        return [line for line in lines if line.words]

    def _found(self, iterator, page_iterator, level):
        """The text, confidence and box at the iterator's place on a level, or None when blank."""
        raw = self._lib.TessResultIteratorGetUTF8Text(iterator, level)
        if not raw:
            return None
        text = ctypes.string_at(raw).decode("utf-8", "replace").strip()
        self._lib.TessDeleteText(raw)
        box = self._box(page_iterator, level)
        if not text or box is None:
            return None
        return Symbol(text, float(self._lib.TessResultIteratorConfidence(iterator, level)), box)
