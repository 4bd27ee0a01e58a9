"""The theme in the real WebKitGTK window under a virtual display: Light, Dark and System each hold
from a fresh start, and a switch to System follows the system's theme at once, both ways.

The system's theme is GTK's own setting in the user's settings.ini; the page's colour is read from
the screen, and the header's theme menu is worked with xdotool.

Usage: window_theme_probe.py <QuorvinTranslate>
"""
import os
import subprocess
import sys
import tempfile

from PIL import ImageGrab

from window_smoke_test import app_env, assert_page_starts, log_text, report, virtual_display, wait_for

THEME_BUTTON = (1125, 28)
PAGE_POINT = (700, 700)
# The keys that pick an item of the theme menu (light, dark, system in that order).
MENU_KEYS = {"light": ["Home"], "dark": ["Home", "Down"], "system": ["End"]}

# Each step is one start of the window: the system's theme, the page's theme after the start,
# then pairs of (mode chosen, page theme that must follow within seconds).
STEPS = [
    ("light", "light", [("dark", "dark"), ("system", "light")]),
    ("dark", "dark", [("light", "light")]),
    ("dark", "light", [("system", "dark")]),
    ("light", "light", [("dark", "dark")]),
    ("light", "dark", []),
]


def page_theme(display):
    red, green, blue = ImageGrab.grab(xdisplay=display).getpixel(PAGE_POINT)[:3]
    return "dark" if max(red, green, blue) < 60 else "light" if min(red, green, blue) > 200 else None


def choose(env, mode):
    subprocess.run(["xdotool", "key", "Escape", "mousemove", *map(str, THEME_BUTTON), "click", "1",
                    "sleep", "0.5", "key", *MENU_KEYS[mode], "Return"], env=env, check=True)


def run_window(executable, home, display, system, started, switches):
    settings = os.path.join(home, "config", "gtk-3.0")
    os.makedirs(settings, exist_ok=True)
    with open(os.path.join(settings, "settings.ini"), "w", encoding="utf-8") as file:
        file.write(f"[Settings]\ngtk-application-prefer-dark-theme={int(system == 'dark')}\n")
    env = app_env(home, DISPLAY=display, LANG="en_US.UTF-8", LANGUAGE="", LC_ALL="")
    before = log_text(home).count("applyLanguageChange done")
    app = subprocess.Popen([executable], env=env)
    failures = []
    try:
        assert_page_starts(home, before=before)
        if not wait_for(lambda: page_theme(display) == started, 10):
            failures.append(f"system {system}: started {page_theme(display)}, not {started}")
        for mode, expected in switches:
            # A click before the menu answers is tried again.
            if not wait_for(lambda: choose(env, mode) or wait_for(lambda: page_theme(display) == expected, 3), 15):
                failures.append(f"system {system}: {mode} shows {page_theme(display)}, not {expected}")
    finally:
        app.terminate()
        app.wait(timeout=20)
    return failures


def main():
    executable = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as home, virtual_display() as display:
        for system, started, switches in STEPS:
            failures += run_window(executable, home, display, system, started, switches)
    report(failures, len(STEPS))


if __name__ == "__main__":
    main()
