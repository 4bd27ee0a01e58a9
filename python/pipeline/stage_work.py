"""The image work of the pipeline's stages, from files to files: done by a resident service that
has OpenCV, the models and the fonts loaded already, or by the pipeline process when no service
answers. Heavy modules are imported here only when the work runs."""

import os

from . import files

FORMAT_VERSION = 1


class WorkError(RuntimeError):
    """An input the work cannot use: a missing or unreadable file."""


class RecordError(WorkError):
    """A stage output record that is missing, unreadable or of another format."""

    def __init__(self, path):
        self.name = os.path.basename(path)
        super().__init__(f"Cannot read {self.name}")


def read_record(path):
    """A stage output record of this format, or None."""
    try:
        record = files.read_json(path)
    except (OSError, ValueError):
        return None
    return record if isinstance(record, dict) and record.get("version") == FORMAT_VERSION else None


def _blocks(ocr_path):
    record = read_record(ocr_path)
    if record is None:
        raise RecordError(ocr_path)
    return record.get("blocks") or []


def _load_rgb(path):
    from . import image_io

    try:
        return image_io.load_rgb(path)
    except image_io.ImageError as error:
        raise WorkError(str(error)) from None


def write_debug_picture(rgb, blocks, path):
    """The page with the recognised lines and blocks drawn over it."""
    import cv2
    import numpy as np

    from . import image_io

    picture = np.ascontiguousarray(rgb.copy())
    for block in blocks:
        for line in block.get("lines") or []:
            x0, y0, x1, y1 = (int(v) for v in line["box"])
            cv2.rectangle(picture, (x0, y0), (x1, y1), (230, 40, 40), 1)
        x0, y0, x1, y1 = (int(v) for v in block["box"])
        cv2.rectangle(picture, (x0 - 3, y0 - 3), (x1 + 3, y1 + 3), (30, 160, 60), 2)
        cv2.putText(picture, str(block.get("id", "")), (x0, max(12, y0 - 6)), cv2.FONT_HERSHEY_SIMPLEX, 0.5,
                    (30, 160, 60), 1, cv2.LINE_AA)
    image_io.save_image(path, picture)


def write_mask(image_path, ocr_path, output_path):
    """The mask of the text to remove, from the page and its recognised blocks."""
    from . import image_io
    from .masking import glyph_mask

    blocks = _blocks(ocr_path)
    image_io.save_image(output_path, glyph_mask(_load_rgb(image_path), blocks))


def write_layout(ocr_path, translations_path, background_path, target_lang, file_name, project_path, cover_path,
                 log):
    """Lays the translations out over the inpainted page, writes the project document and renders
    the cover from it (a cover that fails only logs: completion renders it)."""
    from . import layout, project_doc, render

    blocks = _blocks(ocr_path)
    record = read_record(translations_path) or {}
    texts = {item.get("id"): item.get("text") for item in record.get("items") or [] if isinstance(item, dict)}
    background = _load_rgb(background_path)
    height, width = background.shape[:2]
    nodes = layout.layout_page(blocks, texts, background, target_lang)
    document = project_doc.build(file_name, background_path, width, height, target_lang, nodes)
    files.write_bytes_atomic(project_path, project_doc.write(document).encode("utf-8"))
    try:
        render.export(project_path, cover_path, {background_path: background})
    except (render.RenderError, OSError) as error:
        log(f"cover.png not rendered ({error}); completion renders it")
