"""Telling glyph pixels from their background.

Text is whatever differs from a smooth local background, darker or lighter, so one
analysis serves dark-on-light, light-on-dark and coloured text, and gradients and
noise under it. The page-wide estimate finds candidate regions; a region's own
estimate (a plane fitted to the ring around it) decides its glyph pixels.
"""

import cv2
import numpy as np

MIN_THRESHOLD = 28.0
OUTLINE_THRESHOLD = 45.0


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
        # Per channel: numpy reduces a short last axis slowly, and this runs for every line and block.
        red, green, blue = (crop[..., c].astype(np.float32) - self.background[..., c] for c in range(3))
        self.distance = np.maximum(np.maximum(np.abs(red), np.abs(green)), np.abs(blue))
        self.signed = (red + green + blue) / 3  # below 0: darker than the background
        self.threshold = max(MIN_THRESHOLD, 3.5 * self.noise)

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
        """(fill polarity, outline colour) of outlined lettering, or None for plain glyphs.

        The fill lies inside the letters and the outline along their edges, so the polarity that
        survives thinning the glyphs is the fill's."""
        # Over busy artwork the background fit is loose; strong outlines still stand out from it.
        glyphs = self.glyphs(min(self.threshold, OUTLINE_THRESHOLD))
        dark = glyphs & (self.signed < 0)
        light = glyphs & ~dark
        dark_count, light_count = int(dark.sum()), int(light.sum())
        if min(dark_count, light_count) < 0.2 * (dark_count + light_count):
            return None
        core = cv2.erode(glyphs.astype(np.uint8), np.ones((3, 3), np.uint8), iterations=2).astype(bool)
        fill = "dark" if int((core & dark).sum()) > int((core & light).sum()) else "light"
        fill_core = core & (dark if fill == "dark" else light)
        # The outline is what borders the fill right away (artwork lies farther off).
        near = cv2.dilate(fill_core.astype(np.uint8), np.ones((5, 5), np.uint8), iterations=1).astype(bool)
        edge = (light if fill == "dark" else dark) & near & ~core
        if not fill_core.any() or not edge.any():
            return None
        return fill, tuple(int(v) for v in np.median(self.rgb[edge], axis=0))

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
        if not glyphs.any():
            return None
        # The strongest glyph pixels carry the colour; anti-aliased edges are mixed with the background.
        strength = self.distance[glyphs]
        cut = np.percentile(strength, 60)
        pixels = self.rgb[glyphs][strength >= cut]
        return tuple(int(v) for v in np.median(pixels, axis=0))

    def background_colour(self):
        return tuple(int(v) for v in self.background.reshape(-1, 3).mean(axis=0).round())


def _fit_background(crop, ring_width):
    """A plane per colour channel fitted to the ring of the crop, robust to text cut by the ring."""
    height, width = crop.shape[:2]
    ring = np.zeros((height, width), bool)
    ring[:ring_width, :] = ring[-ring_width:, :] = True
    ring[:, :ring_width] = ring[:, -ring_width:] = True
    ys, xs = np.nonzero(ring)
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
