"""Benchmark of the whole pipeline on generated comic pages, with a fake translator.

Each page runs as its own pipeline process with the recognition and inpainting services resident,
as the application runs it. Printed per language and per page kind: character accuracy per box
(a missed box counts 0) and word accuracy (words run together or split count), boxes missed and
spurious, ink of the original text left, mask recall (share of that ink the mask covers), text nodes
outside their region or overlapping, words broken across lines, and seconds per 1600 x 1200 page;
beside them the same reading figures of two anchors on the same pages: the raw PP-OCR models
(detector and recogniser) and the detector with Tesseract reading each line.

    /usr/bin/python3 tests/python/bench_pipeline.py [--seeds N] [--first-seed S] [--languages en,zh] [--kinds K1,K2] [--typeface serif] [--keep FOLDER] [--no-cold]

Then each language's first page runs on services started afresh for it (on a data folder whose fonts
are unpacked, as after an installation's first start), unless --no-cold: the cold seconds. Seconds
are wall seconds, with the CPU seconds of the pipeline and of both services beside them, the warm
seconds per stage, and the load average of the machine during the run.
"""

import argparse
import json
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path[:0] = [os.path.join(REPO, "python"), HERE]

import numpy as np  # noqa: E402
from PIL import Image  # noqa: E402

import fakes  # noqa: E402
import page_scores  # noqa: E402
from comic_pages import KINDS, LANGUAGES, SENTENCES, TYPEFACES, make_comic_page  # noqa: E402
from conftest import PYTHON, script  # noqa: E402
from pipeline.stages import STAGES  # noqa: E402
from test_services import TOKEN, Service, free_port  # noqa: E402


def target_for(lang, kind):
    if kind == "narrow balloons":
        return "zh" if lang == "en" else "en"  # a horizontal translation in a column's balloon
    if kind == "vertical" and lang in ("zh", "cht", "jp"):
        return "jp" if lang != "jp" else "zh"
    return "zh" if lang == "en" else "en"


def fake_translator():
    """Translates the known sentences (the closest one to what was read) between the languages."""
    from pages import character_error_rate

    table = {lang: [(sep.join(lines), index) for index, lines in enumerate(SENTENCES[lang])]
             for lang, sep in ((code, " " if code == "en" else "") for code in LANGUAGES)}
    targets = {"ZH-HANS": "zh", "ZH": "zh", "JA": "jp", "EN-US": "en", "EN": "en", "zh-CN": "zh", "ja": "jp",
               "en": "en"}

    def translate(text, target):
        best = None
        for lang, sentences in table.items():
            for sentence, index in sentences:
                error = character_error_rate(sentence, text, lang)
                if best is None or error < best[0]:
                    best = (error, index)
        lang = targets.get(target, "en")
        separator = " " if lang == "en" else ""
        # A longer English text, as translations into English tend to be.
        return separator.join(SENTENCES[lang][best[1]])

    return translate


def run_page(page, folder, env):
    """(wall seconds, CPU seconds of the pipeline process, wall seconds per stage) of one page."""
    os.makedirs(folder)
    Image.fromarray(page.image).save(os.path.join(folder, "source.png"))
    command = [PYTHON, script("run_pipeline.py"), "--task-id", "bench", "--work-dir", folder, "--source-lang",
               page.lang, "--target-lang", target_for(page.lang, page.kind)]
    started = time.perf_counter()
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    # A stage lasts from its first progress line to the next stage's first one (or the end).
    stage_starts, last = {}, {}
    with subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env) as process:
        for line in process.stdout:
            last = json.loads(line)
            if last.get("type") == "progress":
                stage_starts.setdefault(last["stage"], time.perf_counter())
        errors = process.stderr.read()
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    ended = time.perf_counter()
    wall = ended - started
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    if last.get("type") != "completed":
        raise SystemExit(f"pipeline failed on {folder}: {last}\n{errors}")
    marks = sorted(stage_starts.items(), key=lambda item: item[1]) + [("end", ended)]
    stages = {name: later - at for (name, at), (_, later) in zip(marks, marks[1:])}
    stages["start"] = marks[0][1] - started
    return wall, cpu, stages


def page_figures(page, folder):
    from pipeline import text_layout

    with open(os.path.join(folder, "ocr.json"), encoding="utf-8") as handle:
        blocks = json.load(handle)["blocks"]
    with open(os.path.join(folder, "project.json"), encoding="utf-8") as handle:
        nodes = [n for n in json.load(handle)["canvas"]["children"] if n["tag"] == "Text"]
    found = [(b["box"], b["text"]) for b in blocks]
    accuracies, missed, spurious = page_scores.reading(page, found)
    words = page_scores.reading_words(page, found)[0]
    inpainted = np.asarray(Image.open(os.path.join(folder, "inpainted.png")).convert("RGB"))
    mask = np.asarray(Image.open(os.path.join(folder, "mask.png")).convert("L")) > 0
    outside, colliding = page_scores.layout_faults(page, nodes, [b for b in blocks if b.get("text", "").strip()])
    broken = 0
    for node in nodes:
        if node.get("textDirection") == "vertical" or not any(c.isascii() and c.isalpha() for c in node["text"]):
            continue
        style = text_layout.Style(node["fontFamily"], node["fontSize"], language="en")
        lines = text_layout.break_lines(node["text"], style, node["width"], node.get("textWrap", "normal"))
        broken += page_scores.broken_words(lines, node["text"])
    return {"accuracy": accuracies, "words": words, "missed": missed, "spurious": spurious,
            "ink": page_scores.ink_left(page, inpainted), "recall": page_scores.mask_recall(page, mask),
            "outside": outside, "colliding": colliding,
            "broken": broken, "boxes": len(page.boxes), "nodes": len(nodes)}


def anchor_figures(page, models, recogniser):
    """Reading figures of the raw models and of the detector with Tesseract per line."""
    from pipeline import detected_lines, languages, tesseract_api
    from pipeline.glyphs import RegionContrast

    lines = models.detector.detect(page.image)
    raw, tesseract = [], []
    horizontal, vertical = languages.tesseract_models(page.lang)
    for line in lines:
        width = int(np.linalg.norm(line.corners[1] - line.corners[0]))
        height = int(np.linalg.norm(line.corners[3] - line.corners[0]))
        if width < 4 or height < 4:
            continue
        picture, _ = detected_lines._straightened(page.image, line.corners, width, height)
        text, _ = models.reader.read(picture if height < 1.5 * width else np.rot90(picture).copy())
        raw.append((line.box, text))
        tall = vertical is not None and height >= 1.5 * width
        gray = RegionContrast(picture, (0, 0, width, height), pad=2).recognition_image("any")
        with recogniser.lend_engine(vertical if tall else horizontal) as engine:
            found = engine.recognise(gray, tesseract_api.PSM_SINGLE_BLOCK_VERT_TEXT if tall
                                     else tesseract_api.PSM_SINGLE_LINE)
        separator = " " if page.lang == "en" else ""
        tesseract.append((line.box, separator.join(w.text for f in found for w in f.words)))
    return tuple(page_scores.reading(page, found) + (page_scores.reading_words(page, found)[0],)
                 for found in (raw, tesseract))


def resident_mb(process):
    """(resident, peak resident) megabytes of a child process."""
    figures = {}
    with open(f"/proc/{process.pid}/status", encoding="ascii") as handle:
        for line in handle:
            name, _, value = line.partition(":")
            if name in ("VmRSS", "VmHWM"):
                figures[name] = int(value.split()[0]) / 1024
    return figures["VmRSS"], figures["VmHWM"]


def start_services(data_dir):
    """Both services, and the seconds the recognition service took to say it is ready."""
    started = time.perf_counter()
    ocr = Service("ocr", free_port(), data_dir, ready_seconds=1800)
    ready = time.perf_counter() - started
    inpaint = Service("inpaint", free_port(), data_dir, ready_seconds=1800)
    return ocr, inpaint, ready


def service_env(fake, ocr, inpaint):
    env = dict(os.environ, QUORVIN_UI_LANGUAGE="en", QUORVIN_DEEPL_ENABLED="1", QUORVIN_DEEPL_MODE="free",
               QUORVIN_DEEPL_API_KEY="bench-key", QUORVIN_DEEPL_API_URL=fake.url,
               QUORVIN_SERVICE_TOKEN=TOKEN, QUORVIN_OCR_SERVICE_URL=ocr.url,
               QUORVIN_INPAINT_SERVICE_URL=inpaint.url, PYTHONPATH=os.path.join(REPO, "python"))
    env.pop("QUORVIN_EDITOR_FONTS_DIR", None)
    return env


def cpu_seconds(process):
    """User and system seconds a child process has used so far."""
    with open(f"/proc/{process.pid}/stat", encoding="ascii") as handle:
        fields = handle.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def installed_data_dir():
    """A data folder as an installation has it after its first start: the fonts unpacked."""
    from pipeline import fonts

    data_dir = tempfile.mkdtemp(prefix="quorvin-bench-data-")
    os.environ["QUORVIN_DATA_DIR"] = data_dir
    fonts.unpack_woff2(sorted({face.path for code in ("zh", "en", "jp", "kor")
                               for face in fonts.face_chain(fonts.normalise_font_id(None, code), language=code)}))
    return data_dir


def cold_pages(languages, kind, seed, root):
    """Per language: the seconds until a fresh recognition service is ready, and the wall seconds of
    the first page on fresh services (from a data folder whose fonts are unpacked) and of a second one."""
    data_dir = installed_data_dir()
    cold = {}
    for lang in languages:
        with fakes.FakeTranslator() as fake:
            ocr, inpaint, ready = start_services(data_dir)
            try:
                walls = []
                for page_seed in (seed, seed + 1):
                    page = make_comic_page(lang, kind, page_seed)
                    folder = os.path.join(root, f"cold-{lang}-{kind.replace(' ', '-')}-{page_seed}")
                    services_cpu = cpu_seconds(ocr.process) + cpu_seconds(inpaint.process)
                    wall, cpu, stages = run_page(page, folder, service_env(fake, ocr, inpaint))
                    services_cpu = cpu_seconds(ocr.process) + cpu_seconds(inpaint.process) - services_cpu
                    walls.append(wall)
                    print(f"cold {lang:4} {kind} {page_seed}: {wall:5.2f} s (cpu: pipeline {cpu:4.2f} s, services "
                          f"{services_cpu:5.2f} s) {_stage_text(stages)}", flush=True)
                cold[lang] = (ready, walls[0], walls[1])
                print(f"cold {lang:4}: ocr service ready {ready:5.2f} s, first page {walls[0]:5.2f} s, second page "
                      f"{walls[1]:5.2f} s, ocr service {resident_mb(ocr.process)[0]:5.0f} MB, load average "
                      f"{os.getloadavg()[0]:.1f}", flush=True)
            finally:
                ocr.stop()
                inpaint.stop()
    shutil.rmtree(data_dir, ignore_errors=True)
    return cold


def _stage_text(stages):
    return " ".join(f"{name} {stages.get(name, 0.0):4.2f}" for name in ("start",) + STAGES)


def _mean(values):
    return statistics.mean(values) if values else float("nan")


def summarise(title, rows, cold=None):
    accuracy = _mean([a for r in rows for a in r["accuracy"]])
    boxes = sum(r["boxes"] for r in rows)
    words = _mean([a for r in rows for a in r["words"]])
    print(f"{title:26} acc {accuracy:5.3f}  words {words:5.3f}  missed {sum(r['missed'] for r in rows):3}/{boxes:<3} "
          f"spurious {sum(r['spurious'] for r in rows):3}  ink left {100 * _mean([r['ink'] for r in rows if r['boxes']]):5.2f} %  "
          f"recall {_mean([r['recall'] for r in rows if r['boxes']]):5.3f}  "
          f"outside {sum(r['outside'] for r in rows):2}  colliding {sum(r['colliding'] for r in rows):2}  "
          f"broken {sum(r['broken'] for r in rows):2}  warm {_mean([r['wall'] for r in rows]):5.2f} s "
          f"(cpu {_mean([r['cpu'] + r['services cpu'] for r in rows]):5.2f} s)"
          + (f"  cold first page {cold:5.2f} s" if cold is not None else ""), end="")
    for name in ("raw PP-OCR", "detector+Tesseract"):
        figures = [r[name] for r in rows]
        print(f"  | {name} acc {_mean([a for f in figures for a in f[0]]):5.3f} "
              f"words {_mean([a for f in figures for a in f[3]]):5.3f} "
              f"missed {sum(f[1] for f in figures):3} spurious {sum(f[2] for f in figures):3}", end="")
    print(flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seeds", type=int, default=1)
    parser.add_argument("--first-seed", type=int, default=0, help="pages not looked at while tuning")
    parser.add_argument("--languages", default=",".join(LANGUAGES))
    parser.add_argument("--kinds", default=",".join(KINDS))
    parser.add_argument("--keep", default=None, help="keep the work folders here")
    parser.add_argument("--typeface", default="sans", choices=sorted(TYPEFACES),
                        help="the face the pages are lettered in")
    parser.add_argument("--no-cold", action="store_true", help="skip each language's first page on fresh services")
    args = parser.parse_args()
    languages, kinds = args.languages.split(","), args.kinds.split(",")
    from pipeline import recognition

    recogniser = recognition.Recogniser()
    models = recogniser.text_models()
    if models is None:
        raise SystemExit("the text detection models are not installed: run setup/models/install.sh")
    root = args.keep or tempfile.mkdtemp(prefix="quorvin-bench-")
    os.makedirs(root, exist_ok=True)
    data_dir = tempfile.mkdtemp(prefix="quorvin-bench-data-")
    fakes.fake_translation = fake_translator()
    rows, loads = [], []
    with fakes.FakeTranslator() as fake:
        ocr, inpaint, ready = start_services(data_dir)
        print(f"ocr service ready in {ready:.2f} s", flush=True)
        try:
            env = service_env(fake, ocr, inpaint)
            # One page first, so that every page measured finds the services warm.
            run_page(make_comic_page(languages[0], kinds[0], 10_000), os.path.join(root, "warm-up"), env)
            for lang in languages:
                for kind in kinds:
                    for seed in range(args.first_seed, args.first_seed + args.seeds):
                        page = make_comic_page(lang, kind, seed, typeface=args.typeface)
                        folder = os.path.join(root, f"{lang}-{kind.replace(' ', '-')}-{seed}")
                        services_cpu = cpu_seconds(ocr.process) + cpu_seconds(inpaint.process)
                        wall, cpu, stages = run_page(page, folder, env)
                        services_cpu = cpu_seconds(ocr.process) + cpu_seconds(inpaint.process) - services_cpu
                        loads.append(os.getloadavg()[0])
                        row = page_figures(page, folder)
                        row.update(lang=lang, kind=kind, wall=wall, cpu=cpu, stages=stages)
                        row["services cpu"] = services_cpu
                        row["raw PP-OCR"], row["detector+Tesseract"] = anchor_figures(page, models, recogniser)
                        rows.append(row)
                        summarise(f"{lang} {kind} {seed}", [row])
                        print(f"    seconds per stage: {_stage_text(stages)}; services cpu {services_cpu:4.2f} s, "
                              f"load average {loads[-1]:.1f}", flush=True)
            (ocr_now, ocr_peak), (inpaint_now, inpaint_peak) = resident_mb(ocr.process), resident_mb(inpaint.process)
            print(f"resident after the pages: ocr service {ocr_now:.0f} MB (peak {ocr_peak:.0f}), "
                  f"image service {inpaint_now:.0f} MB (peak {inpaint_peak:.0f})", flush=True)
        finally:
            ocr.stop()
            inpaint.stop()
    shutil.rmtree(data_dir, ignore_errors=True)
    cold = {} if args.no_cold else cold_pages(languages, kinds[0], args.first_seed, root)
    if not args.keep:
        shutil.rmtree(root, ignore_errors=True)
    print("\nper language (cold: the first page on services started for it, from a fresh data folder)")
    for lang in languages:
        summarise(f"{lang} all", [r for r in rows if r["lang"] == lang], cold.get(lang, (None, None))[1])
    print("\nper language and page kind")
    for lang in languages:
        for kind in kinds:
            summarise(f"{lang} {kind}", [r for r in rows if r["lang"] == lang and r["kind"] == kind])
    print("\nper page kind")
    for kind in kinds:
        summarise(kind, [r for r in rows if r["kind"] == kind])
    summarise("\nall pages", rows)
    print("warm seconds per stage (means): " + _stage_text({name: _mean([r["stages"].get(name, 0.0) for r in rows])
                                                           for name in ("start",) + STAGES}))
    print(f"load average during the warm pages: {_mean(loads):.1f} (from {min(loads):.1f} to {max(loads):.1f}) "
          f"on {os.cpu_count()} cores")


if __name__ == "__main__":
    main()
