"""The resident inpainting service (port in QUORVIN_INPAINT_PORT).

POST /inpaint {"imagePath", "maskPath", "model", "outputPath"} → {"outputPath"}; GET /health.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from pipeline import image_io, inpainting, service  # noqa: E402

inpainter = None


def inpaint(body):
    image_path = service.required_text(body, "imagePath")
    mask_path = service.required_text(body, "maskPath")
    output_path = service.required_text(body, "outputPath")
    model = body.get("model") if isinstance(body.get("model"), str) else ""
    try:
        method = inpainting.inpaint_file(inpainter, image_path, mask_path, output_path,
                                         model.strip().lower() or inpainting.DEFAULT_MODEL)
    except image_io.ImageError as error:
        raise service.ServiceError(422, str(error)) from None
    except OSError as error:
        raise service.ServiceError(500, f"Cannot write {output_path}: {error.strerror or error}") from None
    return 200, {"outputPath": output_path, "method": method}


def warm_up(log):
    global inpainter
    inpainter = inpainting.Inpainter(log)
    for name in inpainting.MODELS:
        inpainter.load(name)


if __name__ == "__main__":
    sys.exit(service.run("inpaint", "QUORVIN_INPAINT_PORT", 18766, {("POST", "/inpaint"): inpaint}, warm_up))
