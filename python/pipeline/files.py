"""Whole-file writes that a killed process never leaves half done."""

import json
import os
import tempfile


def write_bytes_atomic(path, data):
    """Writes to a temporary file beside the target and renames it over the target."""
    path = os.fspath(path)
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    fd, temp = tempfile.mkstemp(prefix="." + os.path.basename(path) + ".", suffix=".tmp", dir=folder)
    try:
        with os.fdopen(fd, "wb") as handle:
            handle.write(data)
            handle.flush()
            os.fsync(handle.fileno())
        os.replace(temp, path)
    except BaseException:
        try:
            os.unlink(temp)
        except OSError:
            pass
        raise


def write_json_atomic(path, value, indent=2):
    text = json.dumps(value, ensure_ascii=False, indent=indent)
    write_bytes_atomic(path, (text + "\n").encode("utf-8"))


def read_json(path):
    with open(path, "rb") as handle:
        return json.loads(handle.read().decode("utf-8"))
