"""The page in the real WebKitGTK window starts, with nothing stored, in the user's language taken
from the locale variables, also when that locale is not installed on the machine.

Usage: window_language_probe.py <QuorvinTranslate>
"""
import subprocess
import sys
import tempfile

from window_smoke_test import app_env, assert_page_starts, log_text, report, virtual_display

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
    failures = []
    with virtual_display() as display:
        for locale, expected in CASES:
            language = started_language(executable, display, locale)
            if language != expected:
                failures.append(f"{locale}: started in {language}, not {expected}")
    report(failures, len(CASES))


if __name__ == "__main__":
    main()
