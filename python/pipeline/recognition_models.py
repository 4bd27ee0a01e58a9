"""The learned text detector and line recogniser (PP-OCR, converted at set-up), found in the
models folder and loaded once; without their files recognition works the classical way."""

import glob
import os
import re

from .inpainting import models_dir
from .line_reader import LineReader
from .text_detector import TextDetector

FOLDER = "ppocr"


class TextModels:
    def __init__(self, detector, reader):
        self.detector, self.reader = detector, reader


def model_files():
    """(detector file, {width: recogniser file}, dictionary file), or None when any is missing."""
    folder = os.path.join(models_dir(), FOLDER)
    detector, dictionary = os.path.join(folder, "det.onnx"), os.path.join(folder, "keys.txt")
    readers = {}
    for path in glob.glob(os.path.join(folder, "rec-*.onnx")):
        match = re.fullmatch(r"rec-(\d+)\.onnx", os.path.basename(path))
        if match:
            readers[int(match.group(1))] = path
    if not (os.path.isfile(detector) and os.path.isfile(dictionary) and readers):
        return None
    return detector, readers, dictionary


def load(log):
    """The models, or None (the log says why and what recognises the text instead)."""
    files = model_files()
    if files is None:
        log(f"text detection model: not installed in {os.path.join(models_dir(), FOLDER)}; "
            "using the classical layout analysis with Tesseract")
        return None
    detector, readers, dictionary = files
    try:
        models = TextModels(TextDetector(detector), LineReader(readers, dictionary))
    except Exception as error:  # noqa: BLE001 - OpenCV reports a bad file with its own error types
        log(f"text detection model: cannot load {detector} ({str(error).strip().splitlines()[-1]}); "
            "using the classical layout analysis with Tesseract")
        return None
    log(f"text detection model: loaded {detector} and {len(readers)} line recognisers")
    return models
