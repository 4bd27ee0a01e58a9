"""Translates the picture of one task's work folder, reporting one JSON line per step:

run_pipeline.py --task-id ID --work-dir DIR --source-lang CODE --target-lang CODE [--resume-from-stage STAGE]
"""

import argparse
import json
import os
import sys
import traceback

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from pipeline import messages  # noqa: E402
from pipeline.stages import STAGES, Pipeline, StageError  # noqa: E402

SECRET_VARIABLES = ("QUORVIN_DEEPL_API_KEY", "QUORVIN_GOOGLE_TRANSLATE_API_KEY", "QUORVIN_SERVICE_TOKEN")


def emit(event):
    sys.stdout.write(json.dumps(event, ensure_ascii=False) + "\n")
    sys.stdout.flush()


def scrub(text):
    """Removes every configured key from a text before it is printed anywhere."""
    for name in SECRET_VARIABLES:
        secret = (os.environ.get(name) or "").strip()
        if len(secret) >= 4:
            text = text.replace(secret, "***")
    return text


def main(argv=None):
    parser = argparse.ArgumentParser(description="Translate the picture of one task.")
    parser.add_argument("--task-id", required=True)
    parser.add_argument("--work-dir", required=True)
    parser.add_argument("--source-lang", required=True)
    parser.add_argument("--target-lang", required=True)
    parser.add_argument("--resume-from-stage", default=None)
    args = parser.parse_args(argv)
    resume = args.resume_from_stage if args.resume_from_stage in STAGES else None
    try:
        Pipeline(args.work_dir, args.source_lang, args.target_lang, emit).run(resume)
    except StageError as error:
        emit({"type": "error", "error": scrub(str(error))})
        return 1
    except MemoryError:
        emit({"type": "error", "error": messages.text("internal", detail="out of memory")})
        return 1
    except Exception as error:  # noqa: BLE001 - every fault ends with one line the user can read
        print(scrub(traceback.format_exc()), file=sys.stderr, flush=True)
        emit({"type": "error", "error": scrub(messages.text("internal", detail=f"{type(error).__name__}: {error}"))})
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
