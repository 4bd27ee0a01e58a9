"""Fake DeepL and Google Translate servers on 127.0.0.1 for the tests and the benchmark."""

import http.server
import json
import threading

# Translations the fakes know; anything else comes back marked with the target language.
PHRASES = {
    "你把地图放在哪里了？我们必须在日落前找到它。": "Where did you put the map? We must find it before sunset.",
    "我把它放在厨房的桌子上，就在钥匙旁边。": "I put it on the kitchen table, right next to the keys.",
    "那我们现在就出发吧！": "Then let's set off right now!",
}


def fake_translation(text, target):
    return PHRASES.get(text, f"[{target}] {text}")


class FakeTranslator:
    """One server answering DeepL's /v2/translate and Google's /language/translate/v2.

    `status` and `body` force an error answer; `requests` records (path, headers, payload)."""

    def __init__(self):
        self.requests = []
        self.status = None
        self.body = None
        self.failures_before_success = 0
        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), self._handler())
        self._server.daemon_threads = True
        self._thread = threading.Thread(target=self._server.serve_forever, kwargs={"poll_interval": 0.05},
                                        daemon=True)

    @property
    def url(self):
        return f"http://127.0.0.1:{self._server.server_address[1]}"

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._server.shutdown()
        self._server.server_close()

    def _handler(self):
        fake = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def _answer(self, status, value):
                body = json.dumps(value).encode() if not isinstance(value, bytes) else value
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_POST(self):  # noqa: N802
                length = int(self.headers.get("Content-Length") or 0)
                payload = json.loads(self.rfile.read(length) or b"null")
                fake.requests.append((self.path, dict(self.headers), payload))
                if fake.failures_before_success > 0:
                    fake.failures_before_success -= 1
                    self._answer(503, {"message": "busy"})
                    return
                if fake.status is not None:
                    self._answer(fake.status, fake.body if fake.body is not None else {"message": "forced"})
                    return
                if self.path == "/v2/translate":
                    target = payload["target_lang"]
                    self._answer(200, {"translations": [
                        {"detected_source_language": "ZH", "text": fake_translation(t, target)} for t in payload["text"]]})
                elif self.path == "/language/translate/v2":
                    target = payload["target"]
                    self._answer(200, {"data": {"translations": [
                        {"translatedText": fake_translation(t, target)} for t in payload["q"]]}})
                else:
                    self._answer(404, {"message": "not found"})

        return Handler
