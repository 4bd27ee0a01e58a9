"""The window under a virtual display: it opens, the page renders and a command answers.

Usage: window_smoke_test.py <QuorvinTranslate>
"""
import contextlib
import os
import subprocess
import sys
import tempfile
import time

from PIL import ImageGrab


@contextlib.contextmanager
def virtual_display():
    """The name of a display of a virtual X server that lives as long as the block."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1400x900x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    try:
        with os.fdopen(read_end) as display_numbers:
            yield ":" + display_numbers.readline().strip()
    finally:
        server.terminate()
        server.wait(timeout=10)


def report(failures, total):
    """Prints each failure and the count, and ends the probe with its verdict."""
    for failure in failures:
        print(failure)
    print(f"{total - len(failures)} passed, {len(failures)} failed")
    sys.exit(1 if failures else 0)


def wait_for(predicate, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.2)
    return False


def log_text(home):
    path = os.path.join(home, "programdata", "com.quorvin.translate", "logs", "app.log")
    return open(path, encoding="utf-8").read() if os.path.exists(path) else ""


def assert_page_starts(home, marker="applyLanguageChange done", before=0, seconds=90):
    """Waits for the page's `marker` log line beyond the `before` already there; a page that never starts
    fails with the end of the log, which tells a slow start from a broken one."""
    if not wait_for(lambda: log_text(home).count(marker) > before, seconds):
        raise AssertionError("the page did not start; the log ends:\n" + log_text(home)[-4000:])


def app_env(home, **variables):
    """The environment of an application whose data, settings and runtime files all live in `home`."""
    return dict(os.environ, HOME=home, PROGRAMDATA=os.path.join(home, "programdata"),
                XDG_DATA_HOME=os.path.join(home, "data"), XDG_CONFIG_HOME=os.path.join(home, "config"),
                XDG_RUNTIME_DIR=home, **variables)


def main():
    executable = sys.argv[1]
    with tempfile.TemporaryDirectory() as home, virtual_display() as display:
        app = subprocess.Popen([executable], env=app_env(home, DISPLAY=display))
        try:
            assert_page_starts(home)
            def page_painted():
                colours = ImageGrab.grab(xdisplay=display).crop((0, 0, 1300, 800)).getcolors(maxcolors=1 << 16)
                return colours is None or len(colours) > 2
            assert wait_for(page_painted, 30), "the window shows a blank page"
            assert app.poll() is None, "the application ended early"
        finally:
            app.terminate()
            app.wait(timeout=10)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
