"""Stand-in for the export script: writes a small marker image and logs each render beside it."""
import argparse
import pathlib
import sys

parser = argparse.ArgumentParser()
parser.add_argument("--project", required=True)
parser.add_argument("--output", required=True)
args = parser.parse_args()

project = pathlib.Path(args.project).read_text(encoding="utf-8")
if "FAIL_EXPORT" in project:
    print("render failed on purpose", file=sys.stderr)
    sys.exit(3)
output = pathlib.Path(args.output)
output.write_bytes(b"\x89PNG rendered")
with open(output.parent / "renders.log", "a", encoding="utf-8") as log:
    log.write(output.name + "\n")
