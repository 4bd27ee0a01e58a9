"""Filling the masked text areas: a LaMa or MI-GAN network when its file is present,
OpenCV's classical inpainting otherwise."""

import glob
import os
import threading

import cv2
import numpy as np

from . import image_io
from .onnx_model import ModelError, OnnxInpainter

MODELS = ("lama", "migan")
DEFAULT_MODEL = "lama"
CLASSICAL = "opencv-ns"


def models_dir():
    folder = os.environ.get("QUORVIN_MODELS_DIR")
    if folder:
        return folder
    return os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "models")


def model_file(name):
    """The network file of a model name, or None when it is not installed."""
    folder = models_dir()
    if name == "lama":
        candidates = [os.environ.get("LAMA_MODEL") or "", os.path.join(folder, "lama", "lama_fp32.onnx")]
    elif name == "migan":
        candidates = [os.path.join(folder, "migan", "migan_pipeline_v2.onnx"),
                      os.path.join(folder, "migan", "migan.onnx"), os.path.join(folder, "migan.onnx")]
        candidates += sorted(glob.glob(os.path.join(folder, "migan", "*.onnx")))
    else:
        return None
    return next((path for path in candidates if path and os.path.isfile(path)), None)


def classical(rgb, hole):
    """Navier-Stokes inpainting: on flat and graded backgrounds behind text it leaves fewer
    streaks than Telea's method. Work is done per cluster of holes to keep it fast."""
    result = rgb.copy()
    mask = hole.astype(np.uint8) * 255
    for x0, y0, x1, y1 in _clusters(hole, margin=16):
        crop = np.ascontiguousarray(result[y0:y1, x0:x1])
        filled = cv2.inpaint(crop, mask[y0:y1, x0:x1], 5, cv2.INPAINT_NS)
        region = hole[y0:y1, x0:x1]
        result[y0:y1, x0:x1][region] = filled[region]
    return result


def _clusters(hole, margin):
    """Boxes around groups of nearby holes, grown by the margin and kept inside the image."""
    height, width = hole.shape
    if not hole.any():
        return []
    grown = cv2.dilate(hole.astype(np.uint8), np.ones((2 * margin + 1, 2 * margin + 1), np.uint8))
    count, _, stats, _ = cv2.connectedComponentsWithStats(grown, connectivity=8)
    boxes = []
    for index in range(1, count):
        x, y, w, h = stats[index][:4]
        boxes.append((max(0, x), max(0, y), min(width, x + w), min(height, y + h)))
    return boxes


class Inpainter:
    """Loads the networks that are installed and keeps them; one inference runs at a time."""

    def __init__(self, log):
        self._log = log
        self._networks = {}
        self._lock = threading.Lock()

    def load(self, name):
        """Loads a model when its file exists; says in the log what will do the work."""
        if name in self._networks:
            return self._networks[name]
        network = None
        path = model_file(name)
        if path is None:
            self._log(f"inpaint model {name}: no model file installed, using OpenCV Navier-Stokes inpainting")
        else:
            try:
                network = OnnxInpainter(path, hole_is_one=(name != "migan"))
                self._log(f"inpaint model {name}: loaded {path}")
            except (ModelError, OSError) as error:
                self._log(f"inpaint model {name}: cannot load {path} ({error}); using OpenCV Navier-Stokes inpainting")
        self._networks[name] = network
        return network

    def inpaint(self, rgb, hole, name=DEFAULT_MODEL):
        """(filled image, method used)."""
        name = name if name in MODELS else DEFAULT_MODEL
        if not hole.any():
            return rgb.copy(), "none"
        with self._lock:
            network = self.load(name)
            if network is None:
                return classical(rgb, hole), CLASSICAL
            try:
                return _run_network(network, rgb, hole), name
            except (ModelError, cv2.error) as error:
                self._log(f"inpaint model {name} failed ({str(error).strip().splitlines()[-1]}); "
                          "using OpenCV Navier-Stokes inpainting")
                return classical(rgb, hole), CLASSICAL


def _run_network(network, rgb, hole):
    height, width = hole.shape
    result = rgb.copy()
    for x0, y0, x1, y1 in _clusters(hole, margin=24):
        # Square crops with context around the holes suit networks trained on square pictures.
        side = min(max(x1 - x0, y1 - y0, 64), max(width, height))
        cx, cy = (x0 + x1) // 2, (y0 + y1) // 2
        left = int(np.clip(cx - side // 2, 0, max(0, width - side)))
        top = int(np.clip(cy - side // 2, 0, max(0, height - side)))
        right, bottom = min(width, left + side), min(height, top + side)
        crop_hole = hole[top:bottom, left:right]
        picture = network.run(result[top:bottom, left:right], crop_hole)
        result[top:bottom, left:right][crop_hole] = picture[crop_hole]
    return result


def inpaint_file(inpainter, image_path, mask_path, output_path, model):
    """Fills the mask's area of a picture file and writes the result; gives the method used.

    The picture's transparency is kept; only its colours are filled in."""
    rgba = image_io.load_rgba(image_path)
    hole = image_io.load_mask(mask_path, rgba.shape[:2])
    filled, method = inpainter.inpaint(np.ascontiguousarray(rgba[..., :3]), hole, model)
    result = filled if rgba[..., 3].min() == 255 else np.dstack([filled, rgba[..., 3]])
    image_io.save_image(output_path, result)
    return method
