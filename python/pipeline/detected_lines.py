"""Reading the lines that the text detector found: each is straightened, then read by the learned
recogniser where its dictionary covers the language, else by Tesseract (its vertical model for
columns)."""

import os
import unicodedata
from concurrent.futures import ThreadPoolExecutor

import cv2
import numpy as np

from . import (ellipses, hangul_columns, hangul_spaces, hangul_syllables, languages, letter_case, small_kana,
               tesseract_api, text_columns, word_spaces)
from .text_detector import Line
from .glyphs import INK_LEVEL, MIN_THRESHOLD, RegionContrast
from .line_grouping import join_words

# Languages whose every character the learned recogniser's dictionary holds.
LEARNED_LANGUAGES = ("en", "zh")
# A detected box this much taller than wide is a column of vertical text (in a language written so).
VERTICAL_RATIO = 1.5
# The detector's box across a line is about this many times the font size.
BOX_TO_FONT_SIZE = 1.25
MIN_CONFIDENCE = 50.0
# A lone character must read very clearly: drawn circles and strokes read as "O", "l" or "一".
MIN_SINGLE_CONFIDENCE = 90.0
MIN_WORD_CONFIDENCE = 40.0
# A symbol Tesseract reads at least this surely is read, whatever the confidence of its word.
SURE_SYMBOL = 80.0
# Languages whose horizontal lines Tesseract reads into words of one or two characters, each at a
# word confidence of its own that can fall far below its symbols' (a rare kanji first, the last
# characters of a line): their words count by their symbols.
SURE_SYMBOL_LANGUAGES = ("jp",)
# Languages whose lines Tesseract reads so too, but where such a word counts only after a word read as it
# stands with a character of its own: over grain, traditional Chinese lines begin with strokes read
# surely as characters ("說 人 是"), and a line of them alone reads as a decoration's.
SURE_AFTER_READ_LANGUAGES = ("cht",)
# A line the detector is this sure of is text even when it reads poorly (a rare character): it is kept
# as a weak line, whose ink goes with the block it joins; alone it is dropped.
SURE_DETECTION = 0.9
# A reading this sure needs no other picture of the line tried.
CONFIDENT = 93.0
# A line's glyph threshold is at most this share of its strongest evidence.
STROKE_SHARE = 0.5
# A stroke whose middle lies farther than this share of the line's thickness from its axis (outside
# the detector's own box) belongs to a neighbouring line.
OWN_REACH = 0.5
# The learned recogniser sees the line's own strokes and this share of their height above and below.
OWN_ROW_PAD = 0.15
# ... and at least this share of their height of clear ground before and after them.
SIDE_ROOM = 0.3
# ... unless the ground's grain stands above this share of the strokes' contrast: a flat patch of
# the fitted ground beside grain shows an edge, which the recogniser reads as a mark ('"', '.').
GRAIN_SHARE = 0.1
# A column's characters laid in a row: parts join into one character while they fit in this share of
# the column's width, and characters stand this share of it apart.
CELL_FIT = 1.1
CELL_GAP = 0.2
# A cell whose ink is shorter and narrower than this share of the column's width holds a mark.
MARK_SIZE = 0.45
# Marks that close a sentence.
SENTENCE_ENDS = "。.！？!?"
# A level line reaches on past its box for this share of its height, to parts in its band (widened by this
# share of its height above and below) at least this share of it in size, across gaps of at most
# this share of it.
ROW_REACH = 1.2
ROW_ACROSS = 0.15
ROW_PART = 0.2
ROW_GAP = 0.6
# ... drawn with a pen at least this share of it thick (a part's ink over its length, corner to corner,
# as hatching runs aslant): hatching cut into pieces by the band is drawn finer than any character or
# mark; a "！" over a grainy ground is drawn finest of these, about 0.07 thick.
ROW_PEN = 0.055
# Another detected line at least this share of a level line's height across its band closes that end.
ROW_NEIGHBOUR = 0.6
# A simplified Chinese or Japanese column reaches on across a gap of a whole cell: the dots of "……"
# stand flat in the middle of their cells, a cell apart.
CELL_APART_ENDS = (1.2, 1.0)
# A column is grown again from the end it reached at most this many times: the detector's box can stop
# short of both cells of "……". Looking farther at once takes in a balloon's edge, which darkens the
# threshold so that a faint closing mark drops out.
COLUMN_GROWTHS = 3
CELL_APART_LANGUAGES = ("zh", "jp")
# A column turned less than this (degrees) stands upright.
UPRIGHT = 3.0
# Languages whose level lines are grown to the characters and marks their detected box stops short of.
GROWN_LINE_LANGUAGES = ("cht", "jp")


def read_lines(rgb, detected, source_lang, reader, tesseract):
    """Line records (box, text, conf, vertical, size, polarity, weak...) of the detected lines that read
    as text, or that the detector is sure of (weak: their reading is a guess or empty).

    `tesseract(model)` lends a Tesseract engine for the calling thread (a context manager)."""
    code = languages.normalise(source_lang)
    horizontal_model, vertical_model = languages.tesseract_models(code)

    def read(line):
        return _read_line(rgb, line, code, reader, tesseract, horizontal_model, vertical_model)

    rubies = []
    if vertical_model is not None:
        detected, rubies = _split_columns(rgb, detected, not languages.written_without_spaces(code))
        ends = (hangul_columns.COLUMN_ENDS if code == "kor" else CELL_APART_ENDS if code in CELL_APART_LANGUAGES
                else (text_columns.END_REACH, text_columns.END_GAP))
        detected = [_whole_column(rgb, line, ends) for line in detected]
    if code in GROWN_LINE_LANGUAGES:
        read = _grown_or_as_detected(rgb, read, detected)
    workers = max(1, min(len(detected), os.cpu_count() or 1))
    if workers == 1:
        results = [read(line) for line in detected]
    else:
        with ThreadPoolExecutor(max_workers=workers) as executor:
            results = list(executor.map(read, detected))
    lines = [result for result in results if result is not None]
    if vertical_model is None:
        return lines
    # Furigana the detector found on their own read as nothing, or as a stray kana: they go with their column.
    columns = [line["box"] for line in lines if line["vertical"] and not line["weak"]]
    for line, result in zip(detected, results):
        if (result is None or result["weak"] or len(result["text"]) <= 2) and text_columns.ruby_beside(line.box, columns):
            if result is not None:
                lines.remove(result)
            rubies.append(line.box)
    return lines + [_ruby_record(box, lines) for box in rubies]


def _split_columns(rgb, detected, word_gaps=False):
    """The detected lines with areas of several columns split into their columns, and the page boxes
    of the furigana found beside them. With word_gaps (a script that spaces its words), pieces of a
    column the detector parted at a word space are one column again."""
    lines, rubies = [], []
    for members in text_columns.clusters([line.box for line in detected], word_gaps):
        pieces = [detected[index] for index in members]
        boxes = [piece.box for piece in pieces]
        union = (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes), max(b[3] for b in boxes))
        columns = None if text_columns.lines_along_length(boxes) else text_columns.columns_of(rgb, union)
        score = max(piece.score for piece in pieces)
        if columns is None and word_gaps and len(pieces) > 1 and text_columns.stacked(boxes):
            lines.extend(_joined([pieces[index] for index in run]) for run in text_columns.unparted_runs(rgb, boxes))
            continue
        if columns is None:
            lines.extend(pieces)
            continue
        for column in columns:
            x0, y0, x1, y1 = column.box
            if column.ruby:
                rubies.append(column.box)
                continue
            # The detector's boxes reach a little beyond the letters.
            grow = (BOX_TO_FONT_SIZE - 1) / 2 * (x1 - x0)
            corners = np.float32([[x0 - grow, y0 - grow], [x1 + grow, y0 - grow], [x1 + grow, y1 + grow],
                                  [x0 - grow, y1 + grow]])
            lines.append(Line(corners, score))
    return lines, rubies


def _joined(pieces):
    """One line over the pieces of a column."""
    if len(pieces) == 1:
        return pieces[0]
    x0, y0 = min(piece.box[0] for piece in pieces), min(piece.box[1] for piece in pieces)
    x1, y1 = max(piece.box[2] for piece in pieces), max(piece.box[3] for piece in pieces)
    return Line(np.float32([[x0, y0], [x1, y0], [x1, y1], [x0, y1]]), max(piece.score for piece in pieces))


def _whole_column(rgb, line, ends):
    """The line, or an upright column grown along its length to the characters it stops short of
    (see column_reach for the ends)."""
    x0, y0, x1, y1 = line.box
    if y1 - y0 < VERTICAL_RATIO * (x1 - x0) or abs(_angle(line.corners)) > UPRIGHT:
        return line
    top, bottom = y0, y1
    for _ in range(COLUMN_GROWTHS):
        reached = text_columns.column_reach(rgb, (x0, top, x1, bottom), ends)
        if reached == (top, bottom):
            break
        top, bottom = reached
    if (top, bottom) == (y0, y1):
        return line
    corners = line.corners.copy()
    corners[:2, 1] = np.minimum(corners[:2, 1], top)
    corners[2:, 1] = np.maximum(corners[2:, 1], bottom)
    return Line(corners, line.score)


def _grown_or_as_detected(rgb, read, detected):
    """`read` of a level line grown to the characters it stops short of (never into another of the
    detected lines), or of the line as detected where the grown one reads as nothing: small lettering
    on a grainy ground can read well as cut and not at all once its closing mark is in, though the
    growth took only the line's own strokes."""

    def grown_read(line):
        grown = _whole_row(rgb, line, [other.corners for other in detected if other is not line])
        result = read(grown)
        if grown is line or (result is not None and not result["weak"]):
            return result
        return read(line)

    return grown_read


def _whole_row(rgb, line, others=()):
    """The line, or a line grown along its length to the characters it stops short of: the detector's
    box often ends before a closing "。" or "？", and Tesseract reads the half left in it as "," or
    as nothing. Strokes within the line's band that follow on within a character's gap belong to it;
    grain and texture dots are too small, the pieces of hatching the band cuts too fine, and a stroke
    across the band (a balloon's outline) closes that end, as does another detected line along the
    band (its characters are its own to read)."""
    along = line.corners[1] - line.corners[0]
    across = line.corners[3] - line.corners[0]
    width, height = float(np.linalg.norm(along)), float(np.linalg.norm(across))
    if width < height or height < 4:
        return line
    reach, margin = ROW_REACH * height, 0.25 * height
    grown = line.corners.astype(np.float32).copy()
    grown[[0, 3]] -= along / width * reach
    grown[[1, 2]] += along / width * reach
    grown[[0, 1]] -= across / height * margin
    grown[[2, 3]] += across / height * margin
    size = (int(round(width + 2 * reach)), int(round(height + 2 * margin)))
    picture, matrix = _straightened(rgb, grown, *size)
    contrast = _calibrated(RegionContrast(picture, (0, 0, *size), pad=max(2, int(margin))))
    count, _, stats, _ = cv2.connectedComponentsWithStats(contrast.glyphs().astype(np.uint8), connectivity=8)
    slack = ROW_ACROSS * height
    top, bottom = margin - slack, margin + height + slack
    parts, closed = [], []
    for left, upper, part_width, part_height, area in stats[1:count]:
        if upper < top and upper + part_height > bottom:
            closed.append((left, left + part_width))
        elif (upper >= top and upper + part_height <= bottom and max(part_width, part_height) >= ROW_PART * height
              and left > 0 and left + part_width < size[0]
              and area >= ROW_PEN * height * np.hypot(part_width, part_height)):
            parts.append((int(left), int(left + part_width)))
    # The dots of an ellipsis are each too small to count, but a run of them is the line's mark; one
    # ("……") can run on past the reach, and the line's own margin takes in its last dot.
    parts.extend((left, right) for (left, upper, right, lower), _ in ellipses.dot_runs(contrast.glyphs())
                 if upper >= top and lower <= bottom and left > 0)
    start, end = reach, reach + width
    floor = min([left for left, _ in closed if left >= end] + [size[0]])
    ceiling = max([right for _, right in closed if right <= start] + [0])
    for other in others:
        placed = cv2.perspectiveTransform(np.float32(other)[None], matrix)[0]
        shared = min(placed[:, 1].max(), margin + height) - max(placed[:, 1].min(), margin)
        if np.ptp(placed[:, 1]) < ROW_NEIGHBOUR * height or shared <= 0.5 * height:
            continue  # a mark of the line's own the detector boxed apart ("。", "……") is still its to take
        if placed[:, 0].mean() > reach + width / 2:
            floor = min(floor, max(end, placed[:, 0].min()))
        else:
            ceiling = max(ceiling, min(start, placed[:, 0].max()))
    gap = ROW_GAP * height
    for left, right in sorted(parts):
        if end < right <= floor and left < end + gap:
            end = right
    for left, right in sorted(parts, key=lambda part: -part[1]):
        if ceiling <= left < start and right > start - gap:
            start = left
    if (start, end) == (reach, reach + width):
        return line
    corners = line.corners.copy()
    corners[[0, 3]] += along / width * (start - reach)
    corners[[1, 2]] += along / width * (end - reach - width)
    return Line(corners.astype(np.float32), line.score)


def _ruby_record(box, lines):
    """A line record of furigana: no text of its own, its ink goes with the column beside it."""
    near = min((line for line in lines if line["vertical"]), key=lambda line: abs(line["box"][2] - box[0]),
               default=None)
    size = near["size"] if near is not None else max(1, box[2] - box[0])
    x0, y0, x1, y1 = (int(v) for v in box)
    return {"box": [x0, y0, x1, y1], "text": "", "conf": 0.0, "vertical": True, "size": size, "polarity": "dark",
            "angle": 0.0, "quad": None, "outline": None, "fill": None, "weak": True}


def _straightened(rgb, corners, width, height):
    target = np.float32([[0, 0], [width, 0], [width, height], [0, height]])
    matrix = cv2.getPerspectiveTransform(corners.astype(np.float32), target)
    picture = cv2.warpPerspective(rgb, matrix, (width, height), flags=cv2.INTER_CUBIC, borderMode=cv2.BORDER_REPLICATE)
    return picture, matrix


def _grown(corners, margin):
    """The quadrilateral grown outwards by a margin on every side."""
    along = (corners[1] - corners[0]) / max(1e-6, np.linalg.norm(corners[1] - corners[0]))
    across = (corners[3] - corners[0]) / max(1e-6, np.linalg.norm(corners[3] - corners[0]))
    signs = np.float32([[-1, -1], [1, -1], [1, 1], [-1, 1]])
    return (corners + margin * (signs[:, :1] * along + signs[:, 1:] * across)).astype(np.float32)


def _read_line(rgb, line, code, reader, tesseract, horizontal_model, vertical_model):
    width = np.linalg.norm(line.corners[1] - line.corners[0])
    height = np.linalg.norm(line.corners[3] - line.corners[0])
    if width < 4 or height < 4:
        return None
    vertical = vertical_model is not None and height >= VERTICAL_RATIO * width
    # The detector's box hugs the letters; the background around them tells glyphs from it.
    margin = 0.25 * min(width, height)
    corners = _grown(line.corners, margin)
    width, height = int(round(width + 2 * margin)), int(round(height + 2 * margin))
    picture, matrix = _straightened(rgb, corners, width, height)
    contrast = _calibrated(RegionContrast(picture, (0, 0, width, height), pad=max(2, int(margin))))
    dark, light = contrast.polarity_shares()
    if dark == 0 and light == 0:
        return None
    polarity = "dark" if dark >= light else "light"
    outlined = contrast.outline()
    if outlined is not None:
        polarity = outlined[0]
    if code in LEARNED_LANGUAGES and not vertical:
        # An outline joins the letters in the glyph map, so that their heights tell no case apart.
        # Chinese lines keep their picture as cut: the ground carried on past an ellipsis reads as more dots.
        picture, strokes = _learned_picture(contrast, margin) if code == "en" else (picture, contrast.glyphs())
        text, conf = _learned_read(reader, picture, strokes, margin, code, cased=outlined is None)
        if outlined is not None:
            # The fill alone, dark on white, keeps the gaps between words that the outline closes.
            fill = cv2.cvtColor(np.where(outlined[2], 0, 255).astype(np.uint8), cv2.COLOR_GRAY2RGB)
            text, conf = _surer(_learned_read(reader, fill, outlined[2], margin, code), (text, conf))
    else:
        after_read = code in SURE_AFTER_READ_LANGUAGES
        text, conf, filled = _tesseract_read(contrast, dark, light, vertical, margin, tesseract,
                                             vertical_model if vertical else horizontal_model,
                                             not vertical and (code in SURE_SYMBOL_LANGUAGES or after_read), after_read)
        if filled is not None:
            polarity, outlined = filled[0], filled
        if vertical:
            column = own_strokes(contrast.recognition_image(polarity), True, margin)
            found = column_cells(column, _cell_fit(code))
            text, conf = _column_reading((text, conf), *_relaid_read(column, found, code, reader, tesseract,
                                                                     horizontal_model),
                                         laid_first=code == "kor")
            if code == "kor":
                text = _hangul_column_spaced(text, found)
    text = text.strip()
    letters = sum(1 for char in text if char.isalnum())
    weak = letters == 0 or conf < MIN_CONFIDENCE or (letters == 1 and conf < MIN_SINGLE_CONFIDENCE)
    if weak and line.score < SURE_DETECTION:
        return None
    if letters == 0 or conf < MIN_CONFIDENCE:
        text = ""  # a guess: only the line's ink counts
    box, quad = _glyph_box(contrast, matrix, vertical, margin, line.box)
    size = max(1, int(round(min(width, height) - 2 * margin) / BOX_TO_FONT_SIZE))
    return {"box": box, "text": text, "conf": conf, "vertical": vertical, "size": size, "polarity": polarity,
            "angle": _angle(corners), "quad": quad, "outline": outlined[1] if outlined is not None else None,
            "fill": _fill_colour(contrast, outlined), "weak": weak}


def _learned_read(reader, picture, strokes, margin, code, cased=True):
    """(text, confidence) of a horizontal line read by the learned recogniser, with the word gaps
    it ran together put back and, where the line's strokes (a glyph map) tell the letters' heights
    (cased), capitals it read as small letters raised again."""
    characters, conf = reader.read_characters(picture)
    if cased:
        characters = letter_case.capitalised(characters, strokes)
    if code == "zh":
        characters = ellipses.in_characters(characters, strokes & ~foreign_strokes(strokes, False, margin))
    return word_spaces.spaced(characters, _own_band(strokes, margin), english=code == "en"), conf


def _own_band(glyphs, margin):
    """The glyph map without the rows of the margin, where neighbouring lines reach in."""
    band = int(margin * 0.6)
    own = glyphs.copy()
    own[:band] = False
    own[own.shape[0] - band:] = False
    return own


def _fill_colour(contrast, outlined):
    """The colour of an outlined line's fill, when its pixels are known."""
    if outlined is None or not outlined[2].any():
        return None
    return tuple(int(v) for v in np.median(contrast.rgb[outlined[2]], axis=0))


def _surer(reading, other):
    """The surer of two readings of one line; of two that differ only in spaces, the one with more,
    since a recogniser drops the space of a narrow gap but does not make up one. A reading without
    a letter never wins over one with letters: the counters of "o" and "d" taken for an outlined
    line's fill read as dots, as surely as the letters themselves."""
    if reading[0].replace(" ", "") == other[0].replace(" ", ""):
        return max(reading, other, key=lambda candidate: candidate[0].count(" "))
    return max(reading, other, key=lambda candidate: (any(char.isalnum() for char in candidate[0]), candidate[1]))


def _calibrated(contrast):
    """The contrast with its glyph threshold within reach of the line's own strokes: over noise or
    texture the ring's spread can put it above the letters themselves."""
    strongest = float(np.percentile(contrast.distance, 99))
    contrast.threshold = max(MIN_THRESHOLD, min(contrast.threshold, STROKE_SHARE * strongest))
    return contrast


def _tesseract_read(contrast, dark, light, vertical, margin, tesseract, model, sure_symbols=False, after_read=False):
    """(text, confidence, the outlined fill's finding when read from it, else None); sure_symbols and
    after_read as for _tesseract_words."""
    candidates = ["any"]
    if min(dark, light) > 0.2:
        # Outlined text: the fill alone (the side with fewer pixels) usually reads best.
        candidates = ["dark", "light", "any"] if dark < light else ["light", "dark", "any"]
    psm = tesseract_api.PSM_SINGLE_BLOCK_VERT_TEXT if vertical else tesseract_api.PSM_SINGLE_LINE
    best, best_score = ("", 0.0, None), -1.0
    for polarity in candidates + ["fill"]:
        filled = None
        if polarity == "fill":
            filled = contrast.outlined_fill()
            if filled is None:
                break
            image = np.where(filled[2], 0, 255).astype(np.uint8)
        else:
            image = contrast.recognition_image(polarity)
        image = own_strokes(image, vertical, margin)
        # A white margin lets the recogniser see where the line begins and ends.
        image = cv2.copyMakeBorder(image, 8, 8, 8, 8, cv2.BORDER_CONSTANT, value=255)
        text, conf = _tesseract_words(tesseract, model, image, psm, vertical, sure_symbols, after_read=after_read)
        if not text:
            continue
        score = conf * len(text)
        if score > best_score:
            best, best_score = (text, conf, filled), score
        if conf >= CONFIDENT:
            break
    return best


def _relaid_read(column, found, code, reader, tesseract, model):
    """(text, confidence, number of character cells, whether its last cell holds a mark) of a column
    picture, with its cells as column_cells found them, read as a horizontal line of its characters
    laid side by side: the horizontal recognisers read better than the vertical ones and keep to
    their own column."""
    if found is None:
        return "", 0.0, 0, False
    left, right, cells = found
    image = laid_row(column, left, right, cells)
    marks = [_holds_mark(column, left, right, top, bottom) for top, bottom in cells]
    closing = marks[-1]
    if code in LEARNED_LANGUAGES:
        characters, conf = reader.read_characters(cv2.cvtColor(image, cv2.COLOR_GRAY2RGB))
        characters = ellipses.in_characters(characters, image < INK_LEVEL)
        return "".join(char for char, _, _ in characters).strip(), conf, len(cells), closing
    border = 8
    image = cv2.copyMakeBorder(image, border, border, border, border, cv2.BORDER_CONSTANT, value=255)
    places = [(border + a, border + b) for a, b in laid_places(len(cells), right - left)]
    text, conf = _tesseract_words(tesseract, model, image, tesseract_api.PSM_SINGLE_LINE, False, sure_symbols=True,
                                  places=places)
    return _closing_marks_once(text, len(cells), len(marks) - len(_trailing(marks, bool))), conf, len(cells), closing


def _trailing(items, test):
    """The items at the end of a sequence that pass the test."""
    count = 0
    while count < len(items) and test(items[len(items) - 1 - count]):
        count += 1
    return items[len(items) - count:]


def _closing_marks_once(text, cells, first_mark_cell):
    """A laid column's reading with the marks at its end cut to as many as the cells of marks at the
    column's foot (from first_mark_cell on), where it reads more characters than there are cells:
    Tesseract reads one small closing mark as two (".。", "、。", "。."). The marks that close a
    sentence are kept first."""
    characters = "".join(text.split())
    wanted = cells - first_mark_cell
    run = "".join(_trailing(list(characters), _is_mark))
    if wanted == 0 or len(characters) <= cells or len(run) <= wanted:
        return text
    closing = [char for char in run if char in SENTENCE_ENDS]
    kept = "".join((closing if len(closing) >= wanted else list(run))[-wanted:])
    # The run is counted without spaces; the text may hold one between its marks.
    head = text.rstrip()
    for _ in run:
        head = head[:-1].rstrip()
    return head + kept


def _is_mark(char):
    return unicodedata.category(char).startswith("P")


def _ends_in_mark(text):
    text = text.strip()
    return bool(text) and _is_mark(text[-1])


def _cell_fit(code):
    return hangul_columns.CELL_FIT if code == "kor" else (CELL_FIT, None)


def _hangul_column_spaced(text, found):
    """A Korean column's reading with the word spaces its cells (as column_cells found them) show."""
    if found is None:
        return text
    left, right, cells = found
    return hangul_columns.spaced(text, [top for top, _ in cells], right - left)


def _column_reading(upright, text, conf, cells, closing=False, laid_first=False):
    """Of a column's reading as it stands and that of its characters laid in a row, the one whose
    characters match the column's cells in number, else the surer: a reader that drops a character
    or reads one as two ("？" as "2?") is sure of the rest all the same. With laid_first, of two that
    match, the laid one: the horizontal model of the script reads its characters better, however
    sure the vertical one is of its own. Where the last cell holds a mark (closing), of two that
    match, the one ending in a mark: the upright model reads a closing "。" as "っ"."""
    laid = (text, conf)
    readings = [reading for reading in (upright, laid) if reading[1] >= MIN_CONFIDENCE]
    if not readings:
        return max(upright, laid, key=lambda reading: reading[1])
    return min(readings, key=lambda reading: (abs(len("".join(reading[0].split())) - cells),
                                              laid_first and reading is not laid,
                                              closing and not _ends_in_mark(reading[0]),
                                              -reading[1]))


def _tesseract_words(tesseract, model, image, psm, vertical, sure_symbols=False, places=None, after_read=False):
    """(text, confidence) of the words Tesseract reads clearly enough in a line picture. The engine
    is borrowed only while it reads: the pools are small and the Python work between reads is not.
    places: [left, right) of each character where the picture's characters were laid by us.

    With sure_symbols, a word of CJK characters or Hangul syllables each read surely counts at their
    confidence: in a column's characters laid in a row, and in a Japanese line, Tesseract gives such
    words (嵐, 古い, う！ at a line's end) a low word confidence of their own. With after_read too, only
    such a word after one read as it stands does."""
    psms = [psm] if vertical else [psm, tesseract_api.PSM_RAW_LINE]
    for mode in psms:
        # The line's own layout analysis can take a line of heavy glyphs for a picture and find no
        # words; read as a raw line, it does.
        with tesseract(model) as engine:
            found = [word for line in engine.recognise(image, mode) for word in line.words]
        if not vertical:
            # First, so that a kana read twice leaves a symbol per laid character to be sized.
            found = small_kana.read_once(found)
        if places is not None:
            found = _boxed(found, places, image.shape[0])
            if sum(len(word.symbols) for word in found) == len(places):
                # Each symbol's box is its own character's cell, so its size can be told; the boxes
                # Tesseract gives in a line of its own take full-size い and う for small ones.
                found = small_kana.checked(found, image)
        found = hangul_syllables.checked(found, image)
        if not vertical:
            found = ellipses.with_ellipses(found, image)
        if sure_symbols:
            # In a line read whole, a mark alone read surely is as likely the model's guess at a
            # stroke, and would pass for the line's reading; in characters laid by us it is a cell's.
            found = _by_symbols_after_read(found) if after_read else [
                _by_symbols(word, marks_alone=places is not None) for word in found]
        words = [word for word in found if word.conf >= MIN_WORD_CONFIDENCE and word.text.strip()]
        if words:
            conf = sum(word.conf * len(word.text) for word in words) / sum(len(word.text) for word in words)
            text = join_words(words, vertical=vertical)
            return (text if vertical else hangul_spaces.spaced(text, image)), conf
    return "", 0.0


def _boxed(words, places, height):
    """The words with their symbols boxed by the places their characters were laid in, when a
    symbol was read per place: Tesseract's own boxes in such a row can sit a character off, and a
    syllable checked against its neighbour's ink turns into it."""
    if sum(len(word.symbols) for word in words) != len(places):
        return words
    remaining = iter(places)
    return [tesseract_api.Word(word.text, word.conf, word.box,
                               [tesseract_api.Symbol(symbol.text, symbol.conf, (left, 0, right, height))
                                for symbol, (left, right) in zip(word.symbols, remaining)])
            for word in words]


def _by_symbols_after_read(words):
    """The words of a line read whole, each after a word read as it stands with a character of its own
    at its least sure symbol's confidence as _by_symbols gives it."""
    counted, read_before = [], False
    for word in words:
        read = word.conf >= MIN_WORD_CONFIDENCE and bool(word.text.strip())
        counted.append(_by_symbols(word, marks_alone=False) if read_before else word)
        read_before = read_before or (read and any(_stands_alone(char) for char in word.text))
    return counted


def _by_symbols(word, marks_alone=True):
    """The word at its least sure symbol's confidence when every symbol reads surely and none is a
    Latin letter or digit (the model's guesses at strokes), else the word as read. Without
    marks_alone, a word of marks only ("、", "ヽ") is also kept as read."""
    if (word.conf >= MIN_WORD_CONFIDENCE or not word.symbols
            or not (marks_alone or any(_stands_alone(symbol.text) for symbol in word.symbols))
            or any(symbol.conf < SURE_SYMBOL or (symbol.text.isascii() and symbol.text.isalnum())
                   for symbol in word.symbols)):
        return word
    return tesseract_api.Word(word.text, min(symbol.conf for symbol in word.symbols), word.box, word.symbols)


def _stands_alone(char):
    """Whether a character reads as one of its own: not a mark, nor one that repeats or lengthens the
    character before it (々, ゝ, ヽ, ー), which Tesseract also makes of a lone mark's strokes."""
    return unicodedata.category(char) == "Lo"


def column_cells(image, fit=(CELL_FIT, None)):
    """(left, right, [[top, bottom] of each character]) of the ink of a column picture, or None;
    parts join into one character while they fit in the first share of the column's width and
    stand apart by at most the second (None: any gap)."""
    ink = image < INK_LEVEL
    columns = np.nonzero(ink.any(axis=0))[0]
    if columns.size == 0:
        return None
    left, right = int(columns[0]), int(columns[-1]) + 1
    runs = text_columns.inked_runs(ink.any(axis=1))
    cells = [runs[0]]
    height, gap = fit[0] * (right - left), fit[1] * (right - left) if fit[1] is not None else float("inf")
    for top, bottom in runs[1:]:
        if bottom - cells[-1][0] <= height and top - cells[-1][1] <= gap:
            cells[-1][1] = bottom
        else:
            cells.append([top, bottom])
    return left, right, cells


def relaid_column(image, fit=(CELL_FIT, None)):
    """The characters of a column picture (dark ink on white) side by side in one row, or None.

    Characters are about as tall as the column is wide: runs of inked rows are joined while they fit
    in one such square, so the parts of a character (二, 六) stay together."""
    found = column_cells(image, fit)
    return None if found is None else laid_row(image, *found)


def laid_row(image, left, right, cells):
    """The cells of a column picture, found by column_cells, side by side in one row."""
    height = max(bottom - top for top, bottom in cells)
    places = laid_places(len(cells), right - left)
    row = np.full((height, places[-1][1] + places[0][0]), 255, np.uint8)
    for (top, bottom), (x0, x1) in zip(cells, places):
        y = (height - (bottom - top)) // 2
        if _holds_mark(image, left, right, top, bottom):
            # A mark ("。", "、") keeps to the foot of the row, where horizontal text sets it; centred,
            # it reads as a small "o" or a stroke.
            y = height - (bottom - top)
        row[y:y + bottom - top, x0:x1] = image[top:bottom, left:right]
    return row


def laid_places(count, width):
    """[left, right) of each of count characters of a column as wide as width laid in a row."""
    gap = max(2, int(CELL_GAP * width))
    return [(gap + index * (width + gap), gap + index * (width + gap) + width) for index in range(count)]


def _holds_mark(image, left, right, top, bottom):
    """Whether a cell of a column picture holds a mark ("。", ","): its ink is short and narrow."""
    inked = np.nonzero((image[top:bottom, left:right] < INK_LEVEL).any(axis=0))[0]
    cell = right - left
    return bottom - top < MARK_SIZE * cell and inked[-1] - inked[0] < MARK_SIZE * cell


def foreign_strokes(ink, vertical, margin):
    """The pixels of the strokes in an ink map (bool, the line picture's size) that belong to
    neighbouring lines: a stroke is the line's own when its middle lies near the line's axis (its box
    grown by the margin is centred on it)."""
    count, labels, stats, centres = cv2.connectedComponentsWithStats(ink.astype(np.uint8), connectivity=8)
    across = 0 if vertical else 1
    extent = ink.shape[1 - across]
    axis, reach = extent / 2.0, OWN_REACH * max(1.0, extent - 2 * margin)
    foreign = np.abs(centres[:, across] - axis) > reach
    foreign[0] = False
    return foreign[labels]


def own_strokes(image, vertical, margin):
    """The line picture (dark ink on white) with the strokes of neighbouring lines blanked."""
    foreign = foreign_strokes(image < INK_LEVEL, vertical, margin)
    if not foreign.any():
        return image
    cleaned = image.copy()
    cleaned[foreign] = 255
    return cleaned


def _learned_picture(contrast, margin):
    """(picture, glyph map of the line's own strokes) for the learned recogniser: the lines above
    and below painted over with the ground, and the ground carried on beside the line's ends.

    The recogniser reads an ascender or descender cut by the crop, even one too faint for the glyph
    map, as a mark of the line, and the speckle of a rough ground just before the first letter as one
    more (an "I"); its training lines stand on clear ground."""
    glyphs = contrast.glyphs()
    foreign = foreign_strokes(glyphs, False, margin)
    own = glyphs & ~foreign
    rows, columns = np.nonzero(own.any(axis=1))[0], np.nonzero(own.any(axis=0))[0]
    if rows.size == 0:
        return contrast.rgb, own
    if contrast.noise > GRAIN_SHARE * float(np.median(contrast.distance[own])):
        return contrast.rgb, own
    height = rows[-1] + 1 - rows[0]
    pad = max(2, int(round(OWN_ROW_PAD * height)))
    # The glyph map leaves out the strokes' anti-aliased edges.
    ground = cv2.dilate(foreign.astype(np.uint8), np.ones((3, 3), np.uint8)) > 0
    ground[:max(0, rows[0] - pad)] = True
    ground[rows[-1] + 1 + pad:] = True
    picture = contrast.rgb.copy()
    background = np.clip(np.broadcast_to(contrast.background, picture.shape), 0, 255)
    picture[ground] = background[ground]
    room = int(round(SIDE_ROOM * height))
    before, after = max(0, room - columns[0]), max(0, room - (own.shape[1] - 1 - columns[-1]))
    if before or after:
        colour = [float(v) for v in contrast.background_colour()]
        picture = cv2.copyMakeBorder(picture, 0, 0, before, after, cv2.BORDER_CONSTANT, value=colour)
        own = np.pad(own, ((0, 0), (before, after)))
    return picture, own


def _glyph_box(contrast, matrix, vertical, margin, fallback):
    """The page box of the line's glyphs and their quadrilateral along the line (corners clockwise
    from the top left); what lies in the margin beyond the detector's own box across the line
    belongs to the neighbouring lines."""
    if vertical:
        glyphs = _own_band(contrast.glyphs().T, margin).T
    else:
        glyphs = _own_band(contrast.glyphs(), margin)
    rows, columns = np.nonzero(glyphs)
    if rows.size < 4:
        x0, y0, x1, y1 = (int(v) for v in fallback)
        return [x0, y0, x1, y1], [[x0, y0], [x1, y0], [x1, y1], [x0, y1]]
    top, bottom = np.percentile(rows, [0.5, 99.5])
    left, right = np.percentile(columns, [0.5, 99.5])
    inverse = np.linalg.inv(matrix)
    points = np.float32([[left, top], [right + 1, top], [right + 1, bottom + 1], [left, bottom + 1]])
    page = cv2.perspectiveTransform(points[None], inverse)[0]
    box = [int(np.floor(page[:, 0].min())), int(np.floor(page[:, 1].min())),
           int(np.ceil(page[:, 0].max())), int(np.ceil(page[:, 1].max()))]
    return box, [[round(float(x), 1), round(float(y), 1)] for x, y in page]


def _angle(corners):
    """Degrees the line's baseline turns clockwise from horizontal."""
    dx, dy = corners[1] - corners[0]
    return round(float(np.degrees(np.arctan2(dy, dx))), 1)
