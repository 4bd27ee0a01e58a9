"""The pipeline of one task: recognition, mask, inpainting, translation and layout, each
stage leaving its output in the work folder so that a later run can resume after it."""

import glob
import os
import sys

import cv2
import numpy as np

from . import files, image_io, inpainting, languages, layout, messages, project_doc, render, service_client, translators
from .masking import glyph_mask

STAGES = ("ocr", "mask", "inpaint", "translate", "layout")
OUTPUTS = {"ocr": "ocr.json", "mask": "mask.png", "inpaint": "inpainted.png", "translate": "translations.json",
           "layout": "project.json"}
PAUSE_MARKER = ".paused"
FORMAT_VERSION = 1


class StageError(RuntimeError):
    """A failure the user can act on; its text ends the run as the error line."""


def log(message):
    print(message, file=sys.stderr, flush=True)


class Pipeline:
    def __init__(self, work_dir, source_lang, target_lang, emit):
        self.work_dir = os.path.abspath(work_dir)
        self.source_lang, self.target_lang = source_lang, target_lang
        self.emit = emit
        self._rgb = None
        self._recogniser = None
        self._inpainter = None

    def path(self, name):
        return os.path.join(self.work_dir, name)

    def progress(self, stage, value, message):
        self.emit({"type": "progress", "stage": stage, "progress": value, "message": message})

    # --- running ---

    def run(self, resume_from=None):
        if not os.path.isdir(self.work_dir):
            raise StageError(f"Work folder not found: {self.work_dir}")
        start = self._first_stage(resume_from)
        for index in range(start, len(STAGES)):
            stage = STAGES[index]
            if index > start and os.path.exists(self.path(PAUSE_MARKER)):
                self.emit({"type": "paused", "stage": STAGES[index - 1]})
                return
            getattr(self, "_" + stage)()
        self.emit({"type": "completed", "inpainted_path": self.path("inpainted.png"),
                   "project_json_path": self.path("project.json")})

    def _first_stage(self, resume_from):
        """The resume stage, or an earlier one whose output is missing or belongs to another run."""
        wanted = STAGES.index(resume_from) if resume_from in STAGES else 0
        for index in range(wanted):
            if not self._output_usable(STAGES[index]):
                return index
        return wanted

    def _output_usable(self, stage):
        path = self.path(OUTPUTS[stage])
        if not os.path.isfile(path):
            return False
        if stage == "ocr":
            record = _read_record(path)
            return record is not None and record.get("sourceLang") == self.source_lang
        if stage == "translate":
            record = _read_record(path)
            return (record is not None and record.get("targetLang") == self.target_lang
                    and record.get("sourceLang") == self.source_lang)
        return True

    # --- inputs ---

    def source_path(self):
        candidates = sorted(p for p in glob.glob(self.path("source.*")) if os.path.isfile(p))
        if not candidates:
            raise StageError(messages.text("source_missing"))
        return candidates[0]

    def source_rgb(self):
        if self._rgb is None:
            try:
                self._rgb = image_io.load_rgb(self.source_path())
            except image_io.ImageError as error:
                raise StageError(messages.text("source_unreadable", detail=error)) from None
        return self._rgb

    def file_name(self):
        try:
            name = files.read_json(self.path("task.meta.json")).get("fileName")
        except (OSError, ValueError, AttributeError):
            name = None
        return name if isinstance(name, str) and name.strip() else os.path.basename(self.source_path())

    def blocks(self):
        record = _read_record(self.path("ocr.json"))
        if record is None:
            raise StageError(messages.text("internal", detail="ocr.json"))
        return record.get("blocks") or []

    # --- stages ---

    def _ocr(self):
        self.progress("ocr", 5, messages.text("ocr"))
        rgb = self.source_rgb()
        height, width = rgb.shape[:2]
        try:
            answer = service_client.call("QUORVIN_OCR_SERVICE_URL", "/ocr",
                                         {"imagePath": self.source_path(), "sourceLang": self.source_lang})
            blocks = answer.get("blocks") or []
        except service_client.ServiceUnavailable as reason:
            log(f"recognition runs in the pipeline: {reason}")
            if self._recogniser is None:
                from .recognition import Recogniser

                self._recogniser = Recogniser(log)
            blocks = self._recogniser.recognise(rgb, self.source_lang)
        image_io.save_image(self.path("ocr_debug.png"), _debug_picture(rgb, blocks))
        files.write_json_atomic(self.path("ocr.json"), {
            "version": FORMAT_VERSION, "sourceLang": self.source_lang, "width": width, "height": height,
            "blocks": blocks})
        self.progress("ocr", 25, messages.text("ocr_done", count=len(blocks)))

    def _mask(self):
        self.progress("mask", 30, messages.text("mask"))
        mask = glyph_mask(self.source_rgb(), self.blocks())
        image_io.save_image(self.path("mask.png"), mask)

    def _inpaint(self):
        self.progress("inpaint", 40, messages.text("inpaint"))
        model = (os.environ.get("QUORVIN_INPAINT_MODEL") or inpainting.DEFAULT_MODEL).strip().lower()
        body = {"imagePath": self.source_path(), "maskPath": self.path("mask.png"), "model": model,
                "outputPath": self.path("inpainted.png")}
        try:
            service_client.call("QUORVIN_INPAINT_SERVICE_URL", "/inpaint", body)
        except service_client.ServiceUnavailable as reason:
            log(f"inpainting runs in the pipeline: {reason}")
            if self._inpainter is None:
                self._inpainter = inpainting.Inpainter(log)
            try:
                inpainting.inpaint_file(self._inpainter, body["imagePath"], body["maskPath"], body["outputPath"],
                                        model)
            except image_io.ImageError as error:
                raise StageError(messages.text("source_unreadable", detail=error)) from None
        self.progress("inpaint", 60, messages.text("inpaint_done"))

    def _translate(self):
        self.progress("translate", 65, messages.text("translate"))
        blocks = self.blocks()
        sources = [block.get("text", "") for block in blocks]
        note, service_name, texts = None, None, list(sources)
        if not blocks:
            note = "no_text"
        elif languages.normalise(self.source_lang) == languages.normalise(self.target_lang):
            note = "same_language"
        else:
            services = translators.configured()
            if not services:
                note = "no_translator"
            else:
                try:
                    texts, service_name = translators.translate(sources, self.source_lang, self.target_lang,
                                                                services, log)
                except translators.TranslationError as error:
                    raise StageError(str(error)) from None
        files.write_json_atomic(self.path("translations.json"), {
            "version": FORMAT_VERSION, "sourceLang": self.source_lang, "targetLang": self.target_lang,
            "service": service_name, "note": note,
            "items": [{"id": block["id"], "source": source, "text": text}
                      for block, source, text in zip(blocks, sources, texts)]})
        message = messages.text(note) if note else messages.text("translate_done", service=service_name,
                                                                  count=len(blocks))
        self.progress("translate", 80, message)

    def _layout(self):
        self.progress("layout", 85, messages.text("layout"))
        record = _read_record(self.path("translations.json")) or {}
        texts = {item.get("id"): item.get("text") for item in record.get("items") or [] if isinstance(item, dict)}
        try:
            background = image_io.load_rgb(self.path("inpainted.png"))
        except image_io.ImageError as error:
            raise StageError(messages.text("internal", detail=error)) from None
        height, width = background.shape[:2]
        nodes = layout.layout_page(self.blocks(), texts, background, self.target_lang)
        document = project_doc.build(self.file_name(), self.path("inpainted.png"), width, height,
                                     self.target_lang, nodes)
        files.write_bytes_atomic(self.path("project.json"), project_doc.write(document).encode("utf-8"))
        # The cover is rendered here, with everything loaded, so completion needs no process of its own.
        try:
            render.export(self.path("project.json"), self.path("cover.png"))
        except (render.RenderError, OSError) as error:
            log(f"cover.png not rendered ({error}); completion renders it")
        note = record.get("note")
        # The last word the user sees says when the boxes still hold the original text.
        message = messages.text(note) if note in ("no_translator", "same_language") else messages.text("layout_done")
        self.progress("layout", 95, message)


def _read_record(path):
    try:
        record = files.read_json(path)
    except (OSError, ValueError):
        return None
    return record if isinstance(record, dict) and record.get("version") == FORMAT_VERSION else None


def _debug_picture(rgb, blocks):
    picture = np.ascontiguousarray(rgb.copy())
    for block in blocks:
        for line in block.get("lines") or []:
            x0, y0, x1, y1 = (int(v) for v in line["box"])
            cv2.rectangle(picture, (x0, y0), (x1, y1), (230, 40, 40), 1)
        x0, y0, x1, y1 = (int(v) for v in block["box"])
        cv2.rectangle(picture, (x0 - 3, y0 - 3), (x1 + 3, y1 + 3), (30, 160, 60), 2)
        cv2.putText(picture, str(block.get("id", "")), (x0, max(12, y0 - 6)), cv2.FONT_HERSHEY_SIMPLEX, 0.5,
                    (30, 160, 60), 1, cv2.LINE_AA)
    return picture
