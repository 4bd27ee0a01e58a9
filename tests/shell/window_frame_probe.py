"""The frame in the real WebKitGTK window under a virtual display: it paints the product logo, and the
UI language kept in the webview's local storage survives a restart with other system languages.

Usage: window_frame_probe.py <QuorvinTranslate> [screenshot folder]
"""
import os
import subprocess
import sys
import tempfile

from PIL import ImageGrab

from window_smoke_test import app_env, assert_page_starts, log_text, virtual_display, wait_for


def logo_painted(display):
    # The mark's violet-to-magenta square sits at the left of the header.
    header = ImageGrab.grab(xdisplay=display).crop((0, 0, 240, 56)).convert("RGB")
    return any(r > 100 and b > 180 and g < 90 for r, g, b in header.getdata())


def run_window(executable, home, language, display, shots, name):
    env = app_env(home, DISPLAY=display, LANG=language, LANGUAGE="", LC_ALL="")
    before = log_text(home).count("applyLanguageChange done")
    app = subprocess.Popen([executable], env=env)
    try:
        assert_page_starts(home, before=before)
        assert wait_for(lambda: logo_painted(display), 30), "the window shows no logo"
        if shots:
            ImageGrab.grab(xdisplay=display).save(os.path.join(shots, name + ".png"))
        return log_text(home)
    finally:
        app.terminate()
        app.wait(timeout=20)


def main():
    executable = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    with tempfile.TemporaryDirectory() as home, virtual_display() as display:
        first = run_window(executable, home, "en_US.UTF-8", display, shots, "window-en")
        assert "applyLanguageChange start language=en " in first, "an English system did not start in English"
        second = run_window(executable, home, "de_DE.UTF-8", display, shots, "window-restart")
        last_start = second.rsplit("applyLanguageChange start", 1)[1]
        assert last_start.startswith(" language=en "), "the stored language was not kept across the restart"
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
