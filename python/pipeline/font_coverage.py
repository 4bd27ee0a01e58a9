"""The characters a font covers, read straight from its Unicode cmap subtable.

fontTools' full decoding names every glyph, which for a CJK font costs more than laying out
a whole page; the usual formats (4 and 12/13) are read here as arrays instead.
"""

import struct

import numpy as np

# The subtable order HarfBuzz (and fontTools' getBestCmap) choose by: widest repertoire first.
PREFERENCES = ((3, 10), (0, 6), (0, 4), (3, 1), (0, 3), (0, 2), (0, 1), (0, 0))


def covered_codes(font):
    """Code points mapped to a real glyph (a frozenset) in a fontTools TTFont opened lazily."""
    codes = _read_cmap(font.getTableData("cmap"))
    if codes is None:
        codes = font.getBestCmap() or {}
    return frozenset(codes)


def _read_cmap(data):
    """The covered code points, or None when the chosen subtable has a format read elsewhere."""
    count = struct.unpack(">H", data[2:4])[0]
    subtables = {}
    for index in range(count):
        platform, encoding, offset = struct.unpack(">HHL", data[4 + index * 8:12 + index * 8])
        subtables.setdefault((platform, encoding), offset)
    for key in PREFERENCES:
        if key in subtables:
            offset = subtables[key]
            fmt = struct.unpack(">H", data[offset:offset + 2])[0]
            if fmt == 4:
                return _format_4(data, offset)
            if fmt in (12, 13):
                return _format_12(data, offset, fmt)
            return None
    return []


def _segment_codes(starts, ends):
    """Every code of the segments [start, end] and the segment each belongs to."""
    lengths = ends - starts + 1
    segment = np.repeat(np.arange(starts.size), lengths)
    first = np.cumsum(lengths) - lengths
    return starts[segment] + (np.arange(segment.size) - first[segment]), segment


def _format_4(data, offset):
    length, _, seg_x2 = struct.unpack(">HHH", data[offset + 2:offset + 8])
    count = seg_x2 // 2
    words = np.frombuffer(data[offset + 14:offset + length], ">u2").astype(np.int64)
    ends, starts = words[:count], words[count + 1:2 * count + 1]
    deltas, range_offsets = words[2 * count + 1:3 * count + 1], words[3 * count + 1:4 * count + 1]
    glyph_array = words[4 * count + 1:]
    # The last segment only closes the table (0xFFFF).
    codes, segment = _segment_codes(starts[:-1], ends[:-1])
    delta, range_offset = deltas[segment], range_offsets[segment]
    gids = (codes + delta) & 0xFFFF
    indirect = range_offset != 0
    # Offsets count from each segment's own slot in the idRangeOffset array.
    position = codes[indirect] + range_offset[indirect] // 2 - starts[segment[indirect]] + segment[indirect] - count
    looked_up = glyph_array[position]
    gids[indirect] = np.where(looked_up != 0, (looked_up + delta[indirect]) & 0xFFFF, 0)
    return codes[gids != 0].tolist()


def _format_12(data, offset, fmt):
    groups_count = struct.unpack(">L", data[offset + 12:offset + 16])[0]
    groups = np.frombuffer(data[offset + 16:offset + 16 + 12 * groups_count], ">u4").astype(np.int64).reshape(-1, 3)
    codes, segment = _segment_codes(groups[:, 0], groups[:, 1])
    start_glyphs = groups[segment, 2]
    # Format 12 runs glyphs along with the codes; format 13 maps a whole group to one glyph.
    gids = start_glyphs + (codes - groups[segment, 0]) if fmt == 12 else start_glyphs
    return codes[gids != 0].tolist()
