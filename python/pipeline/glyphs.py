"""Telling glyph pixels from their background.

Text is whatever differs from a smooth local background, darker or lighter, so one
analysis serves dark-on-light, light-on-dark and coloured text, and gradients and
noise under it. The page-wide estimate finds candidate regions; a region's own
estimate (a plane fitted to the ring around it) decides its glyph pixels.
"""

import cv2
import numpy as np

MIN_THRESHOLD = 28.0
# In a recognition picture (dark ink on white), darker than this is ink.
INK_LEVEL = 160
# Greys of letters: held this many times more often by a line's area than by the band around it,
# counted in bins of this many levels (the floor keeps greys rare in both from counting).
GREY_BIN = 16
LETTER_RATIO = 1.8
SHARE_FLOOR = 0.01
# Outlined lettering: the fill enclosed by the outline is at least this share of the outline's pixels,
# and its pixels keep within this many grey levels of the fill's shade.
ENCLOSED_SHARE = 0.2
FILL_TOLERANCE = 16
MIN_FILL_PIXELS = 20
# An outline found among the letter greys alone must enclose at least this share of the other side's
# letters: over a steep gradient the lighter greys enclose only bits of plain dark letters.
MIN_FAINT_FILL_SHARE = 0.5
_UNKNOWN = object()


def luminance(rgb):
    return cv2.cvtColor(rgb, cv2.COLOR_RGB2GRAY)


def _channel_distance(rgb, background):
    return np.abs(rgb.astype(np.float32) - background).max(axis=2)


def page_text_maps(rgb):
    """Boolean maps of pixels darker and lighter than the page's local background.

    Kept apart so that outlined text (a light fill inside a dark outline) shows clean strokes in one of them.
    """
    height, width = rgb.shape[:2]
    factor = max(1, int(round(max(height, width) / 400)))
    small = cv2.resize(rgb, (max(1, width // factor), max(1, height // factor)), interpolation=cv2.INTER_AREA)
    median = cv2.medianBlur(small, 9).astype(np.float32)
    text_small = _channel_distance(small, median) > MIN_THRESHOLD
    # Average only the pixels that are not text, so thick glyphs do not bleed into the estimate.
    valid = (~cv2.dilate(text_small.astype(np.uint8), np.ones((3, 3), np.uint8)).astype(bool)).astype(np.float32)
    weight = cv2.blur(valid, (15, 15))
    summed = cv2.blur(small.astype(np.float32) * valid[..., None], (15, 15))
    background_small = np.where(weight[..., None] > 0.05, summed / np.maximum(weight[..., None], 1e-6), median)
    background = cv2.resize(np.clip(background_small, 0, 255).astype(np.uint8), (width, height),
                            interpolation=cv2.INTER_LINEAR)
    # Whole-page arithmetic in 8 bits: this runs on every pixel of every page.
    channels = cv2.split(cv2.absdiff(rgb, background))
    distance = cv2.max(cv2.max(channels[0], channels[1]), channels[2])
    noise = 1.4826 * float(np.median(distance[::3, ::3])) + 1e-3
    text = distance > max(MIN_THRESHOLD, 3.5 * noise)
    darker = luminance(rgb) < luminance(background)
    opening = np.ones((2, 2), np.uint8)
    # Lone noise pixels are not glyphs.
    dark = cv2.morphologyEx((text & darker).astype(np.uint8), cv2.MORPH_OPEN, opening).astype(bool)
    light = cv2.morphologyEx((text & ~darker).astype(np.uint8), cv2.MORPH_OPEN, opening).astype(bool)
    return dark, light


class RegionContrast:
    """Background model and glyph evidence for one rectangular region of the page."""

    def __init__(self, rgb, box, pad):
        height, width = rgb.shape[:2]
        x0, y0, x1, y1 = box
        self.x0, self.y0 = max(0, int(x0 - pad)), max(0, int(y0 - pad))
        self.x1, self.y1 = min(width, int(x1 + pad)), min(height, int(y1 + pad))
        crop = rgb[self.y0:self.y1, self.x0:self.x1]
        self.rgb = crop
        ring_width = max(2, int(pad // 2))
        self.background, self.noise = _fit_background(crop, ring_width)
        self._ring_width = ring_width
        self._ring = _ring(crop.shape[:2], ring_width)
        # Per channel: numpy reduces a short last axis slowly, and this runs for every line and block.
        red, green, blue = (crop[..., c].astype(np.float32) - self.background[..., c] for c in range(3))
        self.distance = np.maximum(np.maximum(np.abs(red), np.abs(green)), np.abs(blue))
        self.signed = (red + green + blue) / 3  # below 0: darker than the background
        self.threshold = max(MIN_THRESHOLD, 3.5 * self.noise)
        self._outlined_fill = _UNKNOWN  # found once: a line's colours and its reading both use it

    @property
    def offset(self):
        return self.x0, self.y0

    def glyphs(self, threshold=None):
        return self.distance > (self.threshold if threshold is None else threshold)

    def polarity_shares(self):
        """Fractions of glyph pixels darker and lighter than the background."""
        glyphs = self.glyphs()
        count = int(glyphs.sum())
        if count == 0:
            return 0.0, 0.0
        dark = int((glyphs & (self.signed < 0)).sum())
        return dark / count, (count - dark) / count

    def outline(self):
        """(fill polarity, outline colour, fill pixels) of outlined lettering, or None for plain glyphs.

        Letters are the greys that the line's area holds far more often than the band around it:
        what every side of the surroundings holds as well (paper, hatching, tone, a caption box) is
        ground. Lettering is outlined when its letters hold both darker and lighter greys."""
        dark, light = self._letters()
        dark_count, light_count = int(dark.sum()), int(light.sum())
        if min(dark_count, light_count) <= 0.2 * (dark_count + light_count):
            return None
        return self.outlined_fill()

    def outlined_fill(self):
        """(fill polarity, outline colour, fill pixels) of lettering drawn with a strong outline, or None.

        Over texture the fill can differ from the ground less than the texture does, but the outline is
        the strongest ink there is and the fill is what it encloses: the enclosed pixels of the most
        common colour, so that counters showing the ground through a letter stay out."""
        if self._outlined_fill is _UNKNOWN:
            self._outlined_fill = _outlined_fill(self.rgb, self.signed, self._letters)
        return self._outlined_fill

    def _letters(self):
        """(darker, lighter) maps of the pixels whose greys the area holds far more often than
        every side of the band around it, split by the band's median grey."""
        grey = luminance(self.rgb)
        bins = grey // GREY_BIN
        count = 256 // GREY_BIN
        inside = ~self._ring
        area_share = np.bincount(bins[inside], minlength=count) / max(1, int(inside.sum()))
        # A side of the band may run along a neighbouring line; the ground shows on every side.
        width = self._ring_width
        sides = (bins[:width], bins[-width:], bins[:, :width], bins[:, -width:])
        band_share = np.min([np.bincount(side.ravel(), minlength=count) / max(1, side.size) for side in sides], axis=0)
        letters = ((area_share + SHARE_FLOOR) > LETTER_RATIO * (band_share + SHARE_FLOOR))[bins] & inside
        ground = np.median(grey[self._ring])
        return letters & (grey < ground), letters & (grey > ground)

    def recognition_image(self, polarity="any"):
        """Dark text on white with the background flattened away, as the recogniser likes it."""
        if polarity == "dark":
            evidence = np.maximum(-self.signed, 0)
        elif polarity == "light":
            evidence = np.maximum(self.signed, 0)
        else:
            evidence = self.distance
        strong = evidence[evidence > self.threshold]
        contrast = float(np.percentile(strong, 90)) if strong.size else 255.0
        # Evidence well under the threshold is background noise: it becomes clean white.
        floor = 0.5 * self.threshold
        scaled = np.clip((evidence - floor) * (255.0 / max(contrast - floor, 1.0)), 0, 255)
        return (255 - scaled).astype(np.uint8)

    def text_colour(self, polarity="any"):
        glyphs = self.glyphs()
        if polarity == "dark":
            glyphs &= self.signed < 0
        elif polarity == "light":
            glyphs &= self.signed > 0
        strength = self.distance
        if not glyphs.any() and polarity != "any":
            # Over busy ground the fit's threshold can exceed the letters' contrast.
            glyphs = self._letters()[0 if polarity == "dark" else 1]
            grey = luminance(self.rgb).astype(np.float32)
            strength = np.abs(grey - np.median(grey[self._ring]))
        if not glyphs.any():
            return None
        # The strongest glyph pixels carry the colour; anti-aliased edges are mixed with the background.
        strength = strength[glyphs]
        cut = np.percentile(strength, 60)
        pixels = self.rgb[glyphs][strength >= cut]
        return tuple(int(v) for v in np.median(pixels, axis=0))

    def background_colour(self):
        return tuple(int(v) for v in self.background.reshape(-1, 3).mean(axis=0).round())


def _outlined_fill(rgb, signed, letters):
    gray = cv2.cvtColor(rgb, cv2.COLOR_RGB2GRAY).astype(np.int16)
    best = None
    for sign in (-1, 1):  # a dark outline, then a light one
        evidence = np.maximum(sign * signed, 0)
        values = evidence[evidence > MIN_THRESHOLD]
        inside_letters = None
        if values.size >= MIN_FILL_PIXELS:
            # The strongest ink (the outline) apart from weaker ink (texture, anti-aliasing).
            cut, _ = cv2.threshold(np.clip(values, 0, 255).astype(np.uint8)[None], 0, 255,
                                   cv2.THRESH_BINARY + cv2.THRESH_OTSU)
            strong = (evidence > max(cut, MIN_THRESHOLD)).astype(np.uint8)
        else:
            # An outline barely apart from the ground (white around dark letters on paper) is still
            # of greys the ground seldom holds.
            strong = letters()[0 if sign < 0 else 1].astype(np.uint8)
            inside_letters = letters()[1 if sign < 0 else 0]
            if strong.sum() < MIN_FILL_PIXELS:
                continue
        _, labels = cv2.connectedComponents(1 - strong, connectivity=4)
        border = np.unique(np.concatenate([labels[0], labels[-1], labels[:, 0], labels[:, -1]]))
        enclosed = ~np.isin(labels, border) & (strong == 0)
        if enclosed.sum() < max(MIN_FILL_PIXELS, ENCLOSED_SHARE * strong.sum()):
            continue
        shades = gray[enclosed]
        common = np.bincount(shades // 8, minlength=32).argmax()
        fill_shade = float(np.median(shades[shades // 8 == common]))
        fill = enclosed & (np.abs(gray - fill_shade) < FILL_TOLERANCE)
        if inside_letters is not None and (fill & inside_letters).sum() < MIN_FAINT_FILL_SHARE * inside_letters.sum():
            continue
        if best is None or fill.sum() > best[2].sum():
            near = cv2.dilate(fill.astype(np.uint8), np.ones((3, 3), np.uint8)).astype(bool) & (strong > 0)
            if not near.any():
                continue
            outline = tuple(int(v) for v in np.median(rgb[near], axis=0))
            best = ("light" if sign < 0 else "dark", outline, fill)
    return best


def _ring(shape, ring_width):
    ring = np.zeros(shape, bool)
    ring[:ring_width, :] = ring[-ring_width:, :] = True
    ring[:, :ring_width] = ring[:, -ring_width:] = True
    return ring


def _fit_background(crop, ring_width):
    """A plane per colour channel fitted to the ring of the crop, robust to text cut by the ring."""
    height, width = crop.shape[:2]
    ys, xs = np.nonzero(_ring((height, width), ring_width))
    if xs.size > 4000:
        pick = np.linspace(0, xs.size - 1, 4000).astype(int)
        ys, xs = ys[pick], xs[pick]
    values = crop[ys, xs].astype(np.float32)
    design = np.stack([np.ones_like(xs, np.float32), xs.astype(np.float32), ys.astype(np.float32)], axis=1)
    keep = np.ones(xs.size, bool)
    coefficients = np.zeros((3, 3), np.float32)
    noise = 0.0
    for _ in range(3):
        if keep.sum() < 6:
            break
        coefficients, *_ = np.linalg.lstsq(design[keep], values[keep], rcond=None)
        residual = np.abs(values - design @ coefficients).max(axis=1)
        noise = 1.4826 * float(np.median(residual[keep])) + 1e-3
        keep = residual <= max(3.0 * noise, 6.0)
    grid_x = np.arange(width, dtype=np.float32)[None, :, None]
    grid_y = np.arange(height, dtype=np.float32)[:, None, None]
    background = coefficients[0][None, None, :] + grid_x * coefficients[1][None, None, :]
    background = background + grid_y * coefficients[2][None, None, :]
    return background.astype(np.float32), noise
