"""Renders a project document to an image: export_translated.py --project FILE --output FILE."""

import argparse
import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from pipeline import render  # noqa: E402

# A render that has not finished by then never will; the caller must not wait forever.
TIME_LIMIT_SECONDS = 600


class _Timeout(Exception):
    pass


def _on_alarm(signum, frame):
    raise _Timeout()


def main(argv=None):
    parser = argparse.ArgumentParser(description="Render a translated page.")
    parser.add_argument("--project", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args(argv)
    signal.signal(signal.SIGALRM, _on_alarm)
    signal.alarm(TIME_LIMIT_SECONDS)
    try:
        render.export(args.project, args.output)
    except render.RenderError as error:
        print(f"Export failed: {error}", file=sys.stderr)
        return 1
    except _Timeout:
        print(f"Export failed: rendering took longer than {TIME_LIMIT_SECONDS} s", file=sys.stderr)
        return 1
    except MemoryError:
        print("Export failed: not enough memory to render the page", file=sys.stderr)
        return 1
    except OSError as error:
        print(f"Export failed: {error.strerror or error} ({error.filename or args.output})", file=sys.stderr)
        return 1
    except Exception as error:  # noqa: BLE001 - any other fault is reported in one line, never as a traceback
        print(f"Export failed: {type(error).__name__}: {error}", file=sys.stderr)
        return 1
    finally:
        signal.alarm(0)
    return 0


if __name__ == "__main__":
    sys.exit(main())
