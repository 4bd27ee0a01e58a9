"""The resident text-recognition service (port in QUORVIN_OCR_PORT).

POST /ocr {"imagePath", "sourceLang"} → {"width", "height", "blocks"}; GET /health.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from pipeline import image_io, service  # noqa: E402
from pipeline.recognition import Recogniser  # noqa: E402

recogniser = None


def recognise(body):
    path = service.required_text(body, "imagePath")
    language = body.get("sourceLang") if isinstance(body.get("sourceLang"), str) else "en"
    try:
        rgb = image_io.load_rgb(path)
    except image_io.ImageError as error:
        raise service.ServiceError(422, str(error)) from None
    height, width = rgb.shape[:2]
    return 200, {"width": width, "height": height, "blocks": recogniser.recognise(rgb, language)}


def warm_up(log):
    global recogniser
    recogniser = Recogniser(log)
    # The detector sets itself up per page size (seconds each): the usual page shapes are done now.
    recogniser.warm_up(["en"], page_shapes=[(1200, 1600), (1600, 1200)])
    log("recognition models ready (others load on first use)")


if __name__ == "__main__":
    sys.exit(service.run("ocr", "QUORVIN_OCR_PORT", 18765, {("POST", "/ocr"): recognise}, warm_up))
