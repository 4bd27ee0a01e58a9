"""The page in the real WebKitGTK window starts, with nothing stored, in the user's language taken
from the locale variables, also when that locale is not installed on the machine.

Usage: window_language_probe.py <QuorvinTranslate>
"""
import subprocess
import sys
import tempfile

from window_smoke_test import app_env, assert_page_starts, log_text, start_display

# The environment given to the window and the UI language its page must start in.
CASES = [
    ({"LANG": "zh_TW.UTF-8"}, "zh-TW"),
    ({"LANG": "en_US.UTF-8", "LC_MESSAGES": "zh_CN.UTF-8"}, "zh-CN"),
    ({"LANG": "en_US.UTF-8", "LC_ALL": "fr_FR.UTF-8"}, "fr"),
    ({"LANG": "en_US.UTF-8", "LANGUAGE": "ru:ja_JP:en"}, "ja-JP"),
]


def started_language(executable, display, locale):
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as home:
        env = {key: value for key, value in app_env(home, DISPLAY=display).items()
               if key not in ("LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES")}
        env.update(locale)
        app = subprocess.Popen([executable], env=env)
        try:
            assert_page_starts(home, marker="applyLanguageChange start")
            return log_text(home).split("applyLanguageChange start language=", 1)[1].split(" ", 1)[0]
        finally:
            app.terminate()
            app.wait(timeout=20)


def main():
    executable = sys.argv[1]
    server, display = start_display()
    failures = []
    try:
        for locale, expected in CASES:
            language = started_language(executable, display, locale)
            if language != expected:
                failures.append(f"{locale}: started in {language}, not {expected}")
    finally:
        server.terminate()
        server.wait(timeout=10)
    for failure in failures:
        print(failure)
    print(f"{len(CASES) - len(failures)} passed, {len(failures)} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
