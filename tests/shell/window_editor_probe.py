"""The editor in the real WebKitGTK window under a virtual display: it opens a translated project, and
its WebP export is a real WebP file (WebKitGTK's own canvas would hand back PNG bytes).

The project is made first through serve mode by the cloud engine against the development cloud, in
a fresh data folder with the local runtime left uninstalled, so no local engine starts. The window
then opens on the project's editor route with a dialog script answering the save dialog, and the
WebP export is chosen from the save menu with xdotool.

Usage: window_editor_probe.py <QuorvinTranslate> [screenshot folder]
"""
import json
import os
import subprocess
import sys
import tempfile
import time
import urllib.request

from PIL import ImageGrab

from window_smoke_test import app_env, virtual_display, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
CLOUD_SERVER = os.path.join(HERE, "..", "fakes", "cloud_service", "server.py")
TOKEN = "window-editor-probe"


def post_json(url, body, headers=None):
    request = urllib.request.Request(url, data=json.dumps(body).encode(), method="POST",
                                     headers={"Content-Type": "application/json", **(headers or {})})
    with urllib.request.urlopen(request, timeout=30) as response:
        return json.loads(response.read())


def start_cloud():
    cloud = subprocess.Popen(["/usr/bin/python3", CLOUD_SERVER, "--port", "0"],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    line = cloud.stdout.readline().strip()
    assert line.startswith("listening "), "the development cloud did not start"
    url = line.split(" ", 1)[1]
    # One result page of 900 × 1200 pixels, finished at the first poll.
    post_json(url + "/__control/state", {"task_plan": {"statuses": [], "final": "success", "pollAfterMs": 100,
                                                      "artifact": {"width": 900, "height": 1200}}})
    return cloud, url


def make_project(executable, env):
    """A finished cloud translation of one page; answers its project."""
    serve = subprocess.Popen([executable, "--serve"], env=dict(env, QUORVIN_SERVE_TOKEN=TOKEN),
                             stdout=subprocess.PIPE, text=True)
    try:
        line = serve.stdout.readline().strip()
        assert line.startswith("serving "), "serve mode did not start"
        origin = line.split(" ", 1)[1].split("/?", 1)[0]

        def invoke(cmd, args):
            answer = post_json(origin + "/__shell/invoke", {"cmd": cmd, "args": args}, {"X-Quorvin-Token": TOKEN})
            assert "ok" in answer, f"{cmd}: {answer.get('err')}"
            return answer["ok"]

        # The window would otherwise offer to install the local runtime before any view.
        invoke("set_runtime_setup_skipped", {"skipped": True})
        png = list(bytes.fromhex("89504e470d0a1a0a"))
        item = {"fileName": "probe.png", "sourceLang": "en", "targetLang": "zh", "modelKey": "standard",
                "ignoreProduct": True, "accessToken": "test-token", "imageBytes": png}
        [task] = invoke("create_cloud_translation_tasks", {"request": {"items": [item]}})
        deadline = time.monotonic() + 60
        while True:
            now = invoke("get_translation_task", {"taskId": task["id"]})
            if now["status"] == "completed":
                break
            assert now["status"] != "failed" and time.monotonic() < deadline, f"cloud task {now['status']}"
            time.sleep(0.3)
        return invoke("get_project_for_task", {"taskId": task["id"]})
    finally:
        serve.terminate()
        serve.wait(timeout=20)


def save_button(display):
    """The toolbar's filled save button, a near-black block 30 to 200 pixels wide with page around it
    near the top: left, top, bottom."""
    shot = ImageGrab.grab(xdisplay=display).convert("RGB")
    width = min(shot.width, 1300)
    pixels = shot.load()
    dark = [[max(pixels[x, y]) < 50 for x in range(width)] for y in range(220)]
    rows = {}
    for y, line in enumerate(dark):
        x = width - 2
        while x > 0:
            if line[x] and not line[x + 1]:
                left = x
                while left > 0 and line[left - 1]:
                    left -= 1
                if left > 0 and 30 <= x - left + 1 <= 200:
                    rows[y] = left
                    break
                x = left
            x -= 1
    if len(rows) < 16:
        return None
    ys = sorted(rows)
    return min(rows.values()), ys[0], ys[-1]


def main():
    executable = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    with tempfile.TemporaryDirectory() as home, virtual_display() as display:
        env = app_env(home, XDG_CACHE_HOME=os.path.join(home, "cache"))
        cloud, cloud_url = start_cloud()
        env["QUORVIN_CLOUD_API_BASE_URL_ZH_CN"] = cloud_url
        env["QUORVIN_CLOUD_API_BASE_URL_INTL"] = cloud_url
        app = None
        try:
            project = make_project(executable, env)
            out = os.path.join(home, "out.webp")
            script = os.path.join(home, "dialogs.json")
            with open(script, "w", encoding="utf-8") as file:
                json.dump({"saveFile": [out]}, file)
            env["DISPLAY"] = display
            app = subprocess.Popen([executable, "--dialog-script", script, "--start-route", "/editor/" + project["id"]],
                                   env=env)
            button = None

            def editor_ready():
                nonlocal button
                button = save_button(display)
                return button is not None

            opened = wait_for(editor_ready, 90)
            if shots:
                ImageGrab.grab(xdisplay=display).save(os.path.join(shots, "window-editor.png"))
            assert opened, "the editor did not open in the window"
            left, top, bottom = button
            # The save button opens a menu whose last item saves the project and whose one before
            # it exports WebP; a click before the page is ready is tried again.
            def exported():
                if not os.path.exists(out):
                    subprocess.run(["xdotool", "key", "Escape"], env=env, check=True)
                    subprocess.run(["xdotool", "mousemove", str(left + 10), str((top + bottom) // 2), "click", "1"],
                                   env=env, check=True)
                    time.sleep(0.5)
                    subprocess.run(["xdotool", "key", "End", "Up", "Return"], env=env, check=True)
                return wait_for(lambda: os.path.exists(out) and os.path.getsize(out) > 12, 20)
            assert wait_for(exported, 60), "the WebP export wrote no file"
            if shots:
                ImageGrab.grab(xdisplay=display).save(os.path.join(shots, "window-editor-exported.png"))
            time.sleep(0.5)
            with open(out, "rb") as file:
                head = file.read(12)
            assert head[:4] == b"RIFF" and head[8:12] == b"WEBP", f"not a WebP file: {head!r}"
            with open(script + ".log", encoding="utf-8") as file:
                asked = [json.loads(line) for line in file if line.strip()]
            assert [a.get("suggestedName") for a in asked if a["kind"] == "saveFile"] == ["probe.webp"], asked
            assert app.poll() is None, "the application ended early"
        finally:
            if app:
                app.terminate()
                app.wait(timeout=20)
            cloud.stdin.close()
            cloud.wait(timeout=10)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
