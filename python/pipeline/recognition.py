"""Text recognition of a page: lines, words and balloon-sized blocks.

Lines are found by the learned detector when its model is installed, else by Tesseract's layout
analysis of the page's glyph maps (the classical way)."""

import statistics
import threading

import cv2
import numpy as np

from . import hangul_syllables, languages, recognition_models, tesseract_api
from .detected_lines import read_lines
from .glyphs import RegionContrast, page_text_maps
from .pool import Pool
from .text_lines import component_lines
from .line_grouping import (frame_extent, full_width_punctuation, group_lines, in_capitals, join_lines,
                            join_words, line_angle)

MIN_WORD_CONFIDENCE = 40.0
MIN_LINE_CONFIDENCE = 60.0
# Layout analysis calls heavy or outlined lettering "image"; such regions must read clearly to count as text.
MIN_IMAGE_LINE_CONFIDENCE = 75.0
# An outlined region whose every line reads at least this well needs no other polarity tried.
CONFIDENT_LINE = 93.0
# Layout analysis also returns slivers of artwork; nothing this thin (pixels) reads as a letter.
MIN_REGION_SIDE = 8


def _quiet(message):
    pass


class Recogniser:
    """Keeps the models it loads; safe to share between threads."""

    def __init__(self, log=_quiet):
        self._log = log
        self._engines = {}
        self._lock = threading.Lock()
        self._available = None
        self._engine_pool = Pool(tesseract_api.Engine)
        self._text_models = None
        self._text_models_loaded = False

    def text_models(self):
        """The learned detector and recogniser, loaded on first use (None when not installed)."""
        with self._lock:
            if not self._text_models_loaded:
                self._text_models = recognition_models.load(self._log)
                self._text_models_loaded = True
            return self._text_models

    def lend_engine(self, model):
        """A Tesseract engine of a model (or its fallback) for the calling thread alone."""
        model = self._model(model)
        if model is None:
            raise tesseract_api.TesseractError("No recognition model is installed")
        return self._engine_pool.borrow(model)

    def _model(self, name):
        if self._available is None:
            self._available = tesseract_api.installed_languages()
        if name in self._available:
            return name
        return "eng" if name and "eng" in self._available else None

    def engine(self, model):
        model = self._model(model)
        if model is None:
            raise tesseract_api.TesseractError("No recognition model is installed")
        with self._lock:
            engine = self._engines.get(model)
            if engine is None:
                engine = tesseract_api.Engine(model)
                self._engines[model] = engine
            return engine

    def warm_up(self, source_langs=("en",), page_shapes=()):
        """Sets up what the pages of these languages and shapes need, so that the first page does not
        wait for it: the detector's networks, every engine the pools may hold and the drawn Hangul
        syllables, or the classical way's engines when the models are not installed."""
        models = self.text_models()
        wanted = [model for code in source_langs for model in languages.tesseract_models(code) if model]
        # A language model Tesseract cannot load fails the pages of its language when they come, not
        # the set-up of every other language.
        if models is None:
            for model in dict.fromkeys(filter(None, map(self._model, wanted))):
                try:
                    self.engine(model)
                except tesseract_api.TesseractError as error:
                    self._log(f"recognition not set up: {error}")
            return
        for height, width in page_shapes:
            models.detector.prepare(models.detector.padded_shape(height, width)[3:])
        models.reader.warm_up()
        if "kor" in source_langs:
            hangul_syllables.drawings()
        try:
            self._engine_pool.fill(filter(None, map(self._model, wanted)))
        except tesseract_api.TesseractError as error:
            self._log(f"recognition not set up: {error}")

    def recognise(self, rgb, source_lang):
        """The page's text blocks, each a dict ready for ocr.json."""
        without_spaces = languages.written_without_spaces(source_lang)
        models = self.text_models()
        if models is None:
            lines = self._classical_lines(rgb, source_lang)
        else:
            lines = read_lines(rgb, models.detector.detect(rgb), source_lang, models.reader, self.lend_engine)
        return blocks_of(rgb, lines, without_spaces)

    def _classical_lines(self, rgb, source_lang):
        horizontal_model, vertical_model = languages.tesseract_models(source_lang)
        if vertical_model and self._model(vertical_model) != vertical_model:
            vertical_model = None
        regions = self._find_regions(rgb, horizontal_model, vertical_model is not None)
        lines = []
        for region in regions:
            if _short_side(region["box"]) < MIN_REGION_SIDE:
                continue
            model = vertical_model if region["vertical"] else horizontal_model
            lines.extend(self._recognise_region(rgb, region, model))
        return lines

    def _find_regions(self, rgb, layout_model, vertical_possible):
        """Text blocks found by the page layout analysis of the darker and the lighter glyphs."""
        engine = self.engine(layout_model)
        regions = []
        maps = page_text_maps(rgb)
        either = maps[0] | maps[1]
        for text in maps:
            if not text.any():
                continue
            blocks = []
            # Thin strokes keep outlined letters apart; thickened ones keep syllables built of
            # separate pieces (Hangul) together. Each finds lines the other misses.
            for thickness in (1, 3):
                thick = cv2.dilate(text.astype(np.uint8), np.ones((thickness, thickness), np.uint8))
                with engine.lock:
                    blocks += engine.analyse_layout((255 - thick * 255).astype(np.uint8))
            for block in blocks:
                if block.block_type in tesseract_api.RULE_BLOCK_TYPES or not block.lines or block.box is None:
                    continue
                strict = block.block_type not in tesseract_api.TEXT_BLOCK_TYPES
                if block.vertical and not vertical_possible:
                    # A language without vertical text: the recogniser reads the lines one by one.
                    for line in block.lines:
                        regions.append({"box": line.box, "vertical": False, "size": _short_side(line.box),
                                        "strict": strict})
                    continue
                vertical = vertical_possible and (block.vertical or _looks_vertical(block))
                size = statistics.median(_short_side(line.box) for line in block.lines)
                if _sprawling(block.box, size, rgb.shape):
                    # Artwork joined the block into something no balloon is: lines of letter-like shapes
                    # are looked for in it instead.
                    for box, line_size in component_lines(either, block.box):
                        regions.append({"box": box, "vertical": False, "size": line_size, "strict": strict})
                    continue
                regions.append({"box": block.box, "vertical": vertical, "size": size, "strict": strict})
        return _merge_regions(regions, rgb.shape)

    def _recognise_region(self, rgb, region, model):
        size = region["size"]
        contrast = RegionContrast(rgb, region["box"], pad=max(6, int(size * 0.5)))
        dark, light = contrast.polarity_shares()
        if dark == 0 and light == 0:
            return []
        candidates = ["any"]
        if min(dark, light) > 0.2:
            # Outlined or shadowed text: one side of the outline alone usually reads best, most often
            # the side with fewer pixels (the letters' fill: the outline runs all around it).
            fill, outline = ("dark", "light") if dark < light else ("light", "dark")
            candidates = [fill, outline, "any"]
        psm = tesseract_api.PSM_SINGLE_BLOCK_VERT_TEXT if region["vertical"] else tesseract_api.PSM_SINGLE_BLOCK
        engine = self.engine(model)
        best, best_score, best_polarity = [], -1.0, "any"
        for polarity in candidates:
            image = contrast.recognition_image(polarity)
            with engine.lock:
                lines = engine.recognise(image, psm)
            minimum = MIN_IMAGE_LINE_CONFIDENCE if region["strict"] else MIN_LINE_CONFIDENCE
            cleaned = [_clean_line(part, minimum, region["vertical"])
                       for line in lines for part in _split_line(line, region["vertical"])]
            lines = [line for line in cleaned if line is not None]
            score = sum(conf * len(text) for text, conf, _ in lines)
            if score > best_score:
                best, best_score, best_polarity = lines, score, polarity
            if lines and len(lines) == len(cleaned) and min(conf for _, conf, _ in lines) >= CONFIDENT_LINE:
                break
        if best_polarity == "any":
            best_polarity = "dark" if dark >= light else "light"
        ox, oy = contrast.offset
        result = []
        for text, conf, line in best:
            x0, y0, x1, y1 = line.box
            box = (x0 + ox, y0 + oy, x1 + ox, y1 + oy)
            # The words' own heights tell the text size better than a line box stretched by a stray mark.
            # Word boxes swell where strokes of artwork touch the letters; the region's own letter size caps them.
            size = min(statistics.median((w.box[2] - w.box[0]) if region["vertical"] else (w.box[3] - w.box[1])
                                         for w in line.words), _short_side(box), 1.3 * size)
            result.append({"box": box, "text": text, "conf": conf, "vertical": region["vertical"],
                           "size": max(1, size), "polarity": best_polarity})
        return result


def blocks_of(rgb, lines, without_spaces):
    """Block records of the page's line records; a weak line counts only beside lines that read well."""
    groups = [members for members in group_lines(_drop_duplicates(lines))
              if not all(line.get("weak") for line in members)]
    return [_block_record(rgb, index, members, without_spaces) for index, members in enumerate(groups)]


def _sprawling(box, size, page_shape):
    height, width = page_shape[:2]
    return _area(box) > 0.2 * width * height or (box[3] - box[1]) > 12 * size


def _merge_regions(regions, page_shape):
    """Regions found in both polarity maps (outlined text) become one, unless together they would
    sprawl as no balloon does (merging on would swallow the page into one region)."""
    merged = []
    for region in sorted(regions, key=lambda r: -_area(r["box"])):
        for kept in merged:
            union = _union(kept["box"], region["box"])
            if (kept["vertical"] == region["vertical"]
                    and _intersection(kept["box"], region["box"]) > 0.5 * min(_area(kept["box"]), _area(region["box"]))
                    and not _sprawling(union, min(kept["size"], region["size"]), page_shape)):
                kept["box"] = union
                kept["strict"] = kept["strict"] and region["strict"]
                break
        else:
            merged.append(dict(region))
    return merged


def _area(box):
    return max(0, box[2] - box[0]) * max(0, box[3] - box[1])


def _intersection(a, b):
    return max(0, min(a[2], b[2]) - max(a[0], b[0])) * max(0, min(a[3], b[3]) - max(a[1], b[1]))


def _union(a, b):
    return (min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3]))


def _short_side(box):
    return max(1, min(box[2] - box[0], box[3] - box[1]))


def _looks_vertical(block):
    tall = [line for line in block.lines if (line.box[3] - line.box[1]) > 2.0 * (line.box[2] - line.box[0])]
    return len(tall) * 2 > len(block.lines)


def _split_line(line, vertical):
    """A recognised line cut where its words lie too far apart to belong together: the
    recogniser joins lines of neighbouring balloons that sit at the same height."""
    words = line.words
    if not words:
        return []
    # Word boxes of CJK text can overlap and run long, so a gap is measured from the farthest
    # edge reached so far, in the recogniser's reading order.
    size = max(1, statistics.median((w.box[2] - w.box[0]) if vertical else (w.box[3] - w.box[1]) for w in words))
    parts, current = [], [words[0]]
    reached = words[0].box[3] if vertical else words[0].box[2]
    for word in words[1:]:
        gap = (word.box[1] if vertical else word.box[0]) - reached
        if gap > 1.5 * size:
            parts.append(current)
            current = []
        current.append(word)
        reached = max(reached, word.box[3] if vertical else word.box[2])
    parts.append(current)
    return [_line_of(part, vertical) for part in parts]


def _line_of(words, vertical):
    """A line of words with a box around them; a word box that runs far across the line (the
    recogniser's CJK word boxes sometimes do) counts only within a line's usual reach."""
    low, high = (0, 2) if vertical else (1, 3)
    size = statistics.median(w.box[high] - w.box[low] for w in words)
    start = statistics.median(w.box[low] for w in words) - 0.4 * size
    end = statistics.median(w.box[high] for w in words) + 0.4 * size
    across_low = max(start, min(w.box[low] for w in words))
    across_high = min(end, max(w.box[high] for w in words))
    along_low, along_high = (1, 3) if vertical else (0, 2)
    first = min(w.box[along_low] for w in words)
    last = max(w.box[along_high] for w in words)
    if vertical:
        box = (across_low, first, across_high, last)
    else:
        box = (first, across_low, last, across_high)
    return tesseract_api.Line(words, tuple(int(round(v)) for v in box))


_OPENERS, _CLOSERS = "([{（「『", ")]}）」』"
_RULES = "|/\\¦"


def _without_frame_marks(text):
    """Drops the strokes of balloon outlines and panel borders read as | ( ) at a line's ends."""
    while text and (text[0] in _RULES or text[0] in _OPENERS and _CLOSERS[_OPENERS.index(text[0])] not in text):
        text = text[1:].lstrip()
    while text and (text[-1] in _RULES or text[-1] in _CLOSERS and _OPENERS[_CLOSERS.index(text[-1])] not in text):
        text = text[:-1].rstrip()
    return text


def _clean_line(line, min_confidence, vertical):
    """(text, confidence, line) of a recognised line, or None when it is noise."""
    words = [word for word in line.words if word.conf >= MIN_WORD_CONFIDENCE and word.text.strip()]
    if not words:
        return None
    # The line's box is that of the words kept: the recogniser's own box also spans what it rejected.
    line = _line_of(words, vertical)
    conf = sum(word.conf * len(word.text) for word in words) / sum(len(word.text) for word in words)
    text = _without_frame_marks(join_words(words, vertical=vertical).strip())
    letters = sum(1 for ch in text if ch.isalpha() or ch.isdigit())
    if conf < min_confidence or letters == 0:
        return None
    if letters == 1 and conf < 85:
        return None
    return text, conf, line


def _block_text(members, without_spaces):
    text = join_lines([line["text"] for line in members], without_spaces)
    return full_width_punctuation(text) if without_spaces else in_capitals(text)


def _drop_duplicates(lines):
    """Overlapping regions can read the same line twice; the better reading stays. Lines are
    compared along their own angle: the upright boxes of a tilted block's lines overlap."""
    kept = []
    for line in sorted(lines, key=lambda l: -l["conf"] * len(l["text"])):
        own = frame_extent(line, line_angle(line))
        if all(_intersection(own, frame_extent(other, line_angle(line))) < 0.6 * _area(own) for other in kept):
            kept.append(line)
    return kept


def _hex(colour):
    return "#%02x%02x%02x" % tuple(colour)


def _line_record(line):
    record = {"box": [int(v) for v in line["box"]], "text": line["text"], "conf": round(line["conf"], 1)}
    if line.get("quad"):
        # The glyphs' own quadrilateral: a tilted line's upright box takes in the ground around it.
        record["quad"] = [[float(x), float(y)] for x, y in line["quad"]]
    return record


def _block_record(rgb, index, lines, without_spaces):
    boxes = [line["box"] for line in lines]
    box = [min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes), max(b[3] for b in boxes)]
    # The lines read well tell the block's size, colours and confidence.
    members = [line for line in lines if not line.get("weak")]
    size = statistics.median(line["size"] for line in members)
    polarity = statistics.mode(line["polarity"] for line in members)
    contrast = RegionContrast(rgb, box, pad=max(6, int(size * 0.5)))
    outlines = [line["outline"] for line in members if line.get("outline") is not None]
    fills = [line["fill"] for line in members if line.get("fill") is not None]
    # An outlined fill over texture can differ from the ground too little for the block's own analysis.
    text_colour = (tuple(int(v) for v in np.median(np.array(fills), axis=0)) if len(outlines) * 2 > len(members)
                   and fills else contrast.text_colour(polarity) or (0, 0, 0))
    record = {
        "id": f"block-{index + 1}",
        "box": [int(v) for v in box],
        "vertical": bool(members[0]["vertical"]),
        "text": _block_text(lines, without_spaces),
        "conf": round(sum(line["conf"] for line in members) / len(members), 1),
        "lineSize": int(size),
        "polarity": polarity,
        "textColor": _hex(text_colour),
        "backgroundColor": _hex(contrast.background_colour()),
        "angle": statistics.median(line.get("angle", 0.0) for line in members),
        "lines": [_line_record(line) for line in lines],
    }
    if len(outlines) * 2 > len(members):
        record["outlineColor"] = _hex(tuple(int(v) for v in np.median(np.array(outlines), axis=0)))
    return record
