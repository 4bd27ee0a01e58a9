"""Window start to first content under a virtual display: the application (its header's logo
painted) against a bare WebKitGTK window showing one square where the logo sits, alternately,
medians of N runs each. The application keeps one home across its runs, as a user's does.

Usage: window_start_bench.py <QuorvinTranslate> [runs]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import ImageGrab

from window_smoke_test import virtual_display

HERE = os.path.dirname(os.path.abspath(__file__))


def square_painted(display):
    header = ImageGrab.grab(bbox=(0, 0, 240, 56), xdisplay=display).convert("RGB")
    return any(r > 100 and b > 180 and g < 90 for r, g, b in header.getdata())


def first_content_ms(command, env, display):
    start = time.monotonic()
    child = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while time.monotonic() - start < 60:
            if square_painted(display):
                return (time.monotonic() - start) * 1000
            time.sleep(0.01)
        raise RuntimeError("nothing was painted: " + " ".join(command))
    finally:
        child.terminate()
        child.wait(timeout=20)
        time.sleep(0.3)


def main():
    executable = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with tempfile.TemporaryDirectory() as work:
        bare = os.path.join(work, "bare_window")
        flags = subprocess.check_output(["pkg-config", "--cflags", "--libs", "webkit2gtk-4.1"], text=True).split()
        subprocess.check_call(["cc", "-O2", "-o", bare, os.path.join(HERE, "bare_window.c"), *flags])
        with virtual_display() as display:
            home = os.path.join(work, "home")
            env = dict(os.environ, HOME=home, PROGRAMDATA=os.path.join(home, "programdata"),
                       XDG_DATA_HOME=os.path.join(home, "data"), XDG_CONFIG_HOME=os.path.join(home, "config"),
                       XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_RUNTIME_DIR=work, DISPLAY=display,
                       LANG="zh_CN.UTF-8")
            os.makedirs(home)
            first_content_ms([executable], env, display)  # the first start makes the data folders
            ours, floor = [], []
            for _ in range(runs):
                ours.append(first_content_ms([executable], env, display))
                floor.append(first_content_ms([bare], env, display))
            a, b = statistics.median(ours), statistics.median(floor)
            print(f"{'window start to first content':44} {a:13.0f} ms   floor {b:13.0f} ms   {a / b:.2f}x")


if __name__ == "__main__":
    main()
