"""Joining recognised words into line text, and lines into balloon-sized blocks."""

import math
import statistics
import unicodedata

from .disjoint_sets import DisjointSets


def _is_wide(char):
    """Characters of scripts written without spaces between words."""
    code = ord(char)
    return (0x3000 <= code <= 0x30FF or 0x3400 <= code <= 0x4DBF or 0x4E00 <= code <= 0x9FFF
            or 0xF900 <= code <= 0xFAFF or 0xFF00 <= code <= 0xFFEF)


def is_hangul(char):
    code = ord(char)
    return 0xAC00 <= code <= 0xD7AF or 0x1100 <= code <= 0x11FF or 0x3130 <= code <= 0x318F


def join_words(words, vertical=False):
    """The text of a line. Words of Chinese and Japanese join without spaces; Korean keeps a space
    only where the gap on the page looks like one, since the recogniser splits syllables apart."""
    if not words:
        return ""
    size = _line_size(words, vertical)
    parts = [words[0].text]
    for previous, word in zip(words, words[1:]):
        left, right = previous.text[-1], word.text[0]
        if vertical:
            gap = word.box[1] - previous.box[3]
        else:
            gap = word.box[0] - previous.box[2]
        if _is_wide(left) or _is_wide(right):
            separator = " " if gap > 0.9 * size and not (_is_wide(left) and _is_wide(right)) else ""
        elif is_hangul(left) and is_hangul(right):
            separator = " " if gap > 0.22 * size else ""
        elif unicodedata.category(right) in ("Pe", "Po") and right not in "¿¡" and gap < 0.15 * size:
            separator = ""
        else:
            separator = " "
        parts.append(separator + word.text)
    return "".join(parts)


def _line_size(words, vertical):
    sizes = sorted((w.box[2] - w.box[0]) if vertical else (w.box[3] - w.box[1]) for w in words)
    return max(1, sizes[len(sizes) // 2])


def join_lines(texts, without_spaces):
    """A block's text from its lines: lines of scripts written without spaces join directly, others
    with a space (a hyphen at a line end joins the halves of a word)."""
    result = ""
    for text in texts:
        text = text.strip()
        if not text:
            continue
        if not result:
            result = text
        elif without_spaces or _is_wide(result[-1]) and _is_wide(text[0]):
            result += text
        elif result.endswith("-") and len(result) > 1 and result[-2].isalpha() and text[0].islower():
            result = result[:-1] + text
        else:
            result += " " + text
    return result


# A block of Latin letters this much in capitals is lettered in capitals throughout: the recogniser
# reads some capitals as the small letters they resemble ("To do It?").
CAPITALS_SHARE = 0.75
MIN_CAPITALS = 6


def in_capitals(text):
    letters = [char for char in text if char.isascii() and char.isalpha()]
    capitals = sum(1 for char in letters if char.isupper())
    if len(letters) < MIN_CAPITALS or capitals < CAPITALS_SHARE * len(letters):
        return text
    return "".join(char.upper() if char.isascii() else char for char in text)


_FULL_WIDTH = {"?": "？", "!": "！", ",": "，", ":": "：", ";": "；", "(": "（", ")": "）", ".": "。"}


def full_width_punctuation(text):
    """Chinese and Japanese write their punctuation full width; the recogniser often gives ASCII, set
    apart from the character before it by a space. A dot beside another dot is an ellipsis, and one
    after a digit or a Latin letter stays ASCII ("3.5")."""
    chars = list(text)
    for index, char in enumerate(chars):
        if char not in _FULL_WIDTH:
            continue
        start = index
        while start > 0 and chars[start - 1] == " ":
            start -= 1
        before = chars[start - 1] if start > 0 else ""
        after = chars[index + 1] if index + 1 < len(chars) else ""
        if char == "." and "." in (before, after):
            continue
        if (before and _is_wide(before)) or (char == "(" and after and _is_wide(after)):
            chars[index] = _FULL_WIDTH[char]
            chars[start:index] = [""] * (index - start)
    return "".join(chars)


def _overlap(a0, a1, b0, b1):
    return max(0, min(a1, b1) - max(a0, b0))


# Lines whose angles differ by more than this (degrees) are not one block's lines.
MAX_ANGLE_DIFFERENCE = 8.0


def line_angle(line):
    """The angle (degrees) a horizontal line runs at; vertical columns are taken as upright."""
    return 0.0 if line["vertical"] else float(line.get("angle") or 0.0)


def frame_extent(line, angle):
    """(along start, across start, along end, across end) of a line in the page turned by angle
    degrees: a tilted line's own box, where its upright box would take in its neighbours."""
    x0, y0, x1, y1 = line["box"]
    points = line.get("quad") or [[x0, y0], [x1, y0], [x1, y1], [x0, y1]]
    cos, sin = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    along = [x * cos + y * sin for x, y in points]
    across = [y * cos - x * sin for x, y in points]
    return min(along), min(across), max(along), max(across)


def _belongs_together(a, b):
    """Whether two lines (dicts with box, size and vertical) are parts of one block of text."""
    if a["vertical"] != b["vertical"] or abs(line_angle(a) - line_angle(b)) > MAX_ANGLE_DIFFERENCE:
        return False
    angle = (line_angle(a) + line_angle(b)) / 2
    ax0, ay0, ax1, ay1 = frame_extent(a, angle)
    bx0, by0, bx1, by1 = frame_extent(b, angle)
    size_a, size_b = a["size"], b["size"]
    if max(size_a, size_b) > 1.45 * min(size_a, size_b):
        return False
    size = (size_a + size_b) / 2
    if a["vertical"]:
        gap = max(bx0 - ax1, ax0 - bx1)
        overlap = _overlap(ay0, ay1, by0, by1)
        shorter = min(ay1 - ay0, by1 - by0)
        return gap < 0.9 * size and overlap > 0.3 * shorter
    gap = max(by0 - ay1, ay0 - by1)
    overlap = _overlap(ax0, ax1, bx0, bx1)
    shorter = min(ax1 - ax0, bx1 - bx0)
    return gap < 0.9 * size and overlap > 0.25 * shorter


def group_lines(lines):
    """Groups lines (dicts with box, size, vertical) into blocks: lists of lines in reading order."""
    sets = DisjointSets(len(lines))
    for i in range(len(lines)):
        for j in range(i + 1, len(lines)):
            if _belongs_together(lines[i], lines[j]):
                sets.join(i, j)
    blocks = []
    for members in sets.groups(lines):
        if members[0]["vertical"]:
            members.sort(key=lambda line: -line["box"][2])  # columns run right to left
        else:
            angle = statistics.median(line_angle(line) for line in members)
            members.sort(key=lambda line: frame_extent(line, angle)[1::-1])
        blocks.append(members)
    # Reading order of the page: top to bottom, then left to right (right to left for vertical text).
    blocks.sort(key=lambda group: (min(line["box"][1] for line in group) // 40,
                                   -max(line["box"][2] for line in group) if group[0]["vertical"]
                                   else min(line["box"][0] for line in group)))
    return blocks
