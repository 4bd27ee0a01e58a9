"""Benchmark of the whole pipeline on generated pages, with a fake translator.

Prints the character error rate of recognition per language and variant, and the seconds per
1600 x 1200 page, each page run as its own process on one core (as the application runs it):

    /usr/bin/python3 tests/python/bench_pipeline.py
"""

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

from PIL import Image  # noqa: E402

from fakes import FakeTranslator  # noqa: E402
from pages import character_error_rate, make_balloon_page, make_page  # noqa: E402

LANGUAGES = ("en", "zh", "cht", "jp", "kor")
VARIANTS = (
    ("clean", dict(kind="plain")),
    ("gradient, light on dark", dict(kind="gradient", dark=True)),
    ("noise", dict(kind="noise")),
    ("outlined", dict(kind="gradient", outlined=True)),
)
EXTRA = (("jp", "vertical", dict(kind="plain", vertical=True)), ("zh", "vertical", dict(kind="plain", vertical=True)),
         ("zh", "balloons over artwork", None))


def run_page(page, folder, env):
    os.makedirs(folder)
    Image.fromarray(page.image).save(os.path.join(folder, "source.png"))
    target = "zh" if page.lang == "en" else "en"
    command = ["/usr/bin/python3", os.path.join(REPO, "python", "scripts", "run_pipeline.py"), "--task-id", "bench",
               "--work-dir", folder, "--source-lang", page.lang, "--target-lang", target]
    if shutil.which("taskset"):
        command = ["taskset", "-c", "0"] + command
    started = time.perf_counter()
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    result = subprocess.run(command, capture_output=True, text=True, env=env, timeout=600)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    seconds = time.perf_counter() - started
    # CPU time is what the page costs whatever else the machine is doing; wall time is shown beside it.
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    last = json.loads(result.stdout.strip().splitlines()[-1])
    if last.get("type") != "completed":
        raise SystemExit(f"pipeline failed on {folder}: {last}\n{result.stderr}")
    with open(os.path.join(folder, "ocr.json"), encoding="utf-8") as handle:
        blocks = json.load(handle)["blocks"]
    separator = " " if page.lang == "en" else ""
    truth = separator.join(page.text)
    found = separator.join(block["text"] for block in blocks)
    return character_error_rate(truth, found, page.lang), cpu, seconds


def main():
    cases = [(lang, name, options) for lang in LANGUAGES for name, options in VARIANTS] + list(EXTRA)
    root = tempfile.mkdtemp(prefix="quorvin-bench-")
    rows = []
    with FakeTranslator() as fake:
        env = dict(os.environ, QUORVIN_UI_LANGUAGE="en", QUORVIN_DEEPL_ENABLED="1", QUORVIN_DEEPL_MODE="free",
                   QUORVIN_DEEPL_API_KEY="bench-key", QUORVIN_DEEPL_API_URL=fake.url, OMP_THREAD_LIMIT="1",
                   PYTHONPATH=os.path.join(REPO, "python"))
        for key in ("QUORVIN_OCR_SERVICE_URL", "QUORVIN_INPAINT_SERVICE_URL", "QUORVIN_EDITOR_FONTS_DIR"):
            env.pop(key, None)
        for index, (lang, name, options) in enumerate(cases):
            page = make_page(lang, **options) if options is not None else make_balloon_page(lang)[0]
            error_rate, cpu, wall = run_page(page, os.path.join(root, f"page-{index}"), env)
            rows.append((lang, name, error_rate, cpu, wall))
            print(f"{lang:4} {name:24} CER {error_rate * 100:5.1f} %   CPU {cpu:5.2f} s   wall {wall:5.2f} s",
                  flush=True)
    shutil.rmtree(root, ignore_errors=True)
    print()
    print("language  CER clean  CER all variants")
    for lang in LANGUAGES:
        clean = [r[2] for r in rows if r[0] == lang and r[1] == "clean"]
        every = [r[2] for r in rows if r[0] == lang]
        print(f"{lang:8}  {statistics.mean(clean) * 100:8.1f} %  {statistics.mean(every) * 100:8.1f} %")
    cpu, wall = [r[3] for r in rows], [r[4] for r in rows]
    print(f"\nseconds per 1600x1200 page on one core ({len(rows)} pages, whole process):")
    print(f"  CPU time   mean {statistics.mean(cpu):.2f}, median {statistics.median(cpu):.2f}, max {max(cpu):.2f}")
    print(f"  wall time  mean {statistics.mean(wall):.2f}, median {statistics.median(wall):.2f}, max {max(wall):.2f}")


if __name__ == "__main__":
    main()
