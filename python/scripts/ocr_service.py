"""The resident text-recognition service (port in QUORVIN_OCR_PORT).

POST /ocr {"imagePath", "sourceLang", "debugPath"?} → {"width", "height", "blocks"}, the recognised
lines and blocks drawn over the page into debugPath when given; GET /health.
"""

import functools
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from pipeline import (hangul_syllables, image_io, languages, recognition_models, service, stage_work,  # noqa: E402
                      tesseract_api)
from pipeline.recognition import Recogniser  # noqa: E402

# Portrait and landscape pages are set up before the service says it is ready; phone screenshots and
# the readers of every language while it already answers (the app waits for ready, a page may not).
FIRST_SHAPES = [(1200, 1600), (1600, 1200)]
LATER_SHAPES = [(2400, 1080)]
LANGUAGES = ("en", "zh", "cht", "jp", "kor")

recogniser = None


def recognise(body):
    path = service.required_text(body, "imagePath")
    language = body.get("sourceLang") if isinstance(body.get("sourceLang"), str) else "en"
    try:
        rgb = image_io.load_rgb(path)
    except image_io.ImageError as error:
        raise service.ServiceError(422, str(error)) from None
    height, width = rgb.shape[:2]
    blocks = recogniser.recognise(rgb, language)
    debug_path = body.get("debugPath")
    if isinstance(debug_path, str) and debug_path.strip():
        try:
            stage_work.write_debug_picture(rgb, blocks, debug_path)
        except OSError as error:
            raise service.ServiceError(500, f"Cannot write {debug_path}: {error.strerror or error}") from None
    return 200, {"width": width, "height": height, "blocks": blocks}


def _later_steps():
    """Phone-screenshot pages, one line recogniser of each width, one Tesseract engine of each
    language's models and the drawn Hangul syllables."""
    steps = []
    models = recogniser.text_models()
    if models is not None:
        steps += [functools.partial(models.reader.read, np.zeros((48, width, 3), np.uint8))
                  for width in recognition_models.model_files()[1]]
    steps += [functools.partial(_lend_once, model) for code in LANGUAGES
              for model in filter(None, languages.tesseract_models(code))]
    steps.append(hangul_syllables.drawings)
    if models is not None:
        steps += [functools.partial(models.detector.prepare, models.detector.padded_shape(height, width)[3:])
                  for height, width in LATER_SHAPES]
    return steps


def _lend_once(model):
    try:
        with recogniser.lend_engine(model):
            pass
    except tesseract_api.TesseractError:
        pass


def warm_up(log):
    global recogniser
    recogniser = Recogniser(log)
    # The detector sets itself up per page size (seconds each).
    recogniser.warm_up(["en"], page_shapes=FIRST_SHAPES)
    log("recognition models ready for portrait and landscape pages")
    service.when_idle(_later_steps() + [lambda: log("recognition set up for every language")], log)


if __name__ == "__main__":
    sys.exit(service.run("ocr", "QUORVIN_OCR_PORT", 18765, {("POST", "/ocr"): recognise}, warm_up))
