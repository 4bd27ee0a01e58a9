"""The resident text-recognition service (port in QUORVIN_OCR_PORT).

POST /ocr {"imagePath", "sourceLang", "debugPath"?} → {"width", "height", "blocks"}, the recognised
lines and blocks drawn over the page into debugPath when given; GET /health.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from pipeline import image_io, service, stage_work  # noqa: E402
from pipeline.recognition import Recogniser  # noqa: E402

# Page sizes whose detector networks are set up before the service says it is ready: portrait and
# landscape pages (other sizes, such as phone screenshots, set theirs up on their first page: each
# holds some 350 MB). Every language's engines are set up then too, so that the first page of any
# of them builds nothing (the application waits for ready; a page may not).
PAGE_SHAPES = [(1200, 1600), (1600, 1200)]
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


def warm_up(log):
    global recogniser
    recogniser = Recogniser(log)
    recogniser.warm_up(LANGUAGES, page_shapes=PAGE_SHAPES)
    log("recognition set up for every language and page shape")


if __name__ == "__main__":
    sys.exit(service.run("ocr", "QUORVIN_OCR_PORT", 18765, {("POST", "/ocr"): recognise}, warm_up))
