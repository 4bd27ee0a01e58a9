"""Finding the lines of text on a page with the PP-OCR detector (a DB network) run by OpenCV.

The network gives a map of how likely each pixel belongs to text; lines are its connected areas,
grown back to the size of the letters. OpenCV's importer fixes a network's layer shapes at its
first input, so each padded page size keeps a network of its own (a few hundred megabytes each:
only the sizes used last are kept).
"""

import collections
import threading

import cv2
import numpy as np

# Pages are padded up to a multiple of this, so a few network sizes serve every page.
SIZE_STEP = 320
# Most pixels the network sees (a 1120 x 840 page); larger pages are scaled down to it. The pass costs
# three quarters of a 1280 x 960 one; smaller, the gaps of spaced lettering split its lines.
MAX_PIXELS = 1120 * 840
# Longest side the network sees: a thin strip padded to the step would otherwise cost a huge network.
MAX_SIDE = 2560
# Network sizes (height, width) that most pages fit: portrait, landscape and square pages, phone screenshots;
# each side a multiple of the network's stride (32). A page goes into one of them when that shrinks
# it by little and does not cost a far larger pass than its own size would, so it needs no network
# set up for it.
SHAPES = ((1120, 864), (864, 1120), (960, 960), (1664, 864), (864, 1664))
# Networks kept at once: one for each of the sizes above that pages come in most.
MAX_NETWORKS = 3
MAX_FIT_SHRINK = 0.9
MAX_FIT_GROWTH = 3
MEAN = np.array([0.485, 0.456, 0.406], np.float32)
STD = np.array([0.229, 0.224, 0.225], np.float32)
PIXEL_THRESHOLD = 0.3
BOX_THRESHOLD = 0.6
UNCLIP_RATIO = 1.5
MIN_SIDE = 3


class Line:
    """A detected line: its four corners (page pixels, clockwise from top left) and its score."""

    __slots__ = ("corners", "score")

    def __init__(self, corners, score):
        self.corners, self.score = corners, score

    @property
    def box(self):
        xs, ys = self.corners[:, 0], self.corners[:, 1]
        return (int(np.floor(xs.min())), int(np.floor(ys.min())), int(np.ceil(xs.max())), int(np.ceil(ys.max())))


class TextDetector:
    def __init__(self, path):
        with open(path, "rb") as handle:
            self._model = np.frombuffer(handle.read(), np.uint8)
        self._networks = collections.OrderedDict()
        self._building = {}
        self._lock = threading.Lock()
        # One page at a time runs the network: it spreads its work over the cores itself.
        self._running = threading.Lock()
        self._build((SIZE_STEP, SIZE_STEP))  # a file OpenCV cannot load fails here, not on the first page

    def _build(self, shape):
        network = cv2.dnn.readNetFromONNX(self._model)
        network.setInput(np.zeros((1, 3) + shape, np.float32))
        network.forward()
        return network

    def prepare(self, shape):
        """The network of a padded size, set up by a first pass (which takes seconds) when new; pages
        of the sizes set up already do not wait meanwhile."""
        shape = tuple(shape)
        with self._lock:
            building = self._building.setdefault(shape, threading.Lock())
        with building:
            with self._lock:
                network = self._networks.get(shape)
                if network is not None:
                    self._networks.move_to_end(shape)
                    return network
            network = self._build(shape)
            with self._lock:
                self._networks[shape] = network
                while len(self._networks) > MAX_NETWORKS:
                    self._networks.popitem(last=False)
            return network

    def shapes(self):
        """The sizes of the networks kept, the one used longest ago first."""
        with self._lock:
            return list(self._networks)

    @staticmethod
    def padded_shape(height, width):
        """(scale, scaled height, scaled width, padded height, padded width) of a page."""
        scale = min(1.0, (MAX_PIXELS / float(height * width)) ** 0.5, MAX_SIDE / float(max(height, width)))
        fitted = min(SHAPES, key=lambda shape: (-min(scale, shape[0] / height, shape[1] / width), shape[0] * shape[1]))
        fitted_scale = min(scale, fitted[0] / height, fitted[1] / width)
        if fitted_scale >= MAX_FIT_SHRINK * scale:
            scale = fitted_scale
        scaled_w, scaled_h = max(1, int(round(width * scale))), max(1, int(round(height * scale)))
        padded_h, padded_w = (-(-scaled_h // SIZE_STEP)) * SIZE_STEP, (-(-scaled_w // SIZE_STEP)) * SIZE_STEP
        if (fitted_scale >= MAX_FIT_SHRINK * scale and scaled_h <= fitted[0] and scaled_w <= fitted[1]
                and fitted[0] * fitted[1] <= MAX_FIT_GROWTH * padded_h * padded_w):
            padded_h, padded_w = fitted
        return scale, scaled_h, scaled_w, padded_h, padded_w

    def detect(self, rgb):
        """The page's text lines, in no particular order."""
        scale, scaled_h, scaled_w, padded_h, padded_w = self.padded_shape(*rgb.shape[:2])
        picture = rgb if scale == 1.0 else cv2.resize(rgb, (scaled_w, scaled_h), interpolation=cv2.INTER_AREA)
        # The network was trained on pictures read by OpenCV: blue, green, red.
        normalised = (picture[..., ::-1].astype(np.float32) / 255.0 - MEAN) / STD
        blob = np.zeros((1, 3, padded_h, padded_w), np.float32)
        blob[0, :, :scaled_h, :scaled_w] = normalised.transpose(2, 0, 1)
        network = self.prepare((padded_h, padded_w))
        with self._running:
            network.setInput(blob)
            probability = np.asarray(network.forward())[0, 0, :scaled_h, :scaled_w]
        return [Line(corners / scale, score) for corners, score in _lines(probability)]


def _lines(probability):
    bitmap = (probability > PIXEL_THRESHOLD).astype(np.uint8)
    contours, _ = cv2.findContours(bitmap, cv2.RETR_LIST, cv2.CHAIN_APPROX_SIMPLE)
    height, width = probability.shape
    found = []
    for contour in contours[:2000]:
        (cx, cy), (w, h), angle = cv2.minAreaRect(contour)
        if min(w, h) < MIN_SIDE:
            continue
        score = _mean_inside(probability, contour)
        if score < BOX_THRESHOLD:
            continue
        # The map marks the middle of the letters: the line grows by a margin in proportion to its size.
        margin = w * h * UNCLIP_RATIO / (2 * (w + h))
        corners = cv2.boxPoints(((cx, cy), (w + 2 * margin, h + 2 * margin), angle))
        corners[:, 0] = np.clip(corners[:, 0], 0, width)
        corners[:, 1] = np.clip(corners[:, 1], 0, height)
        found.append((_clockwise(corners), float(score)))
    return found


def _mean_inside(probability, contour):
    x, y, w, h = cv2.boundingRect(contour)
    mask = np.zeros((h, w), np.uint8)
    cv2.fillPoly(mask, [contour - (x, y)], 1)
    return float(cv2.mean(probability[y:y + h, x:x + w], mask)[0])


def _clockwise(corners):
    """Corners ordered top left, top right, bottom right, bottom left."""
    corners = corners[np.argsort(corners[:, 0])]
    left, right = corners[:2], corners[2:]
    top_left, bottom_left = left[np.argsort(left[:, 1])]
    top_right, bottom_right = right[np.argsort(right[:, 1])]
    return np.array([top_left, top_right, bottom_right, bottom_left], np.float32)
