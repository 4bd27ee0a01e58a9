"""The core of the substitute service: routes, scripted answers, the request log and control endpoints.

Endpoint groups live in their own modules and register their routes with `FakeService.route`; a new
group (the page's sign-in sessions, profile or catalogue, say) is one more module with a `register`
function, listed in server.py.

Control endpoints, all under /__control/ and never recorded:
  POST /__control/script  {"method": "GET", "path": "/tasks/*", "responses": [answer, ...]}
      queues the next answers of an endpoint; "path" is exact, or a prefix when it ends in "*".
  POST /__control/state   {"section": value, ...}  replaces those sections of the service state.
  GET  /__control/state   the whole state.
  GET  /__control/requests  every recorded request, oldest first.
  POST /__control/reset   forgets scripts, recorded requests and state changes.
  Endpoint groups add their own with `FakeService.control_route`.

An answer (scripted, or built by an endpoint) is an object:
  status (default 200), headers ({name: value}), one of json / body (text) / body_base64,
  delay_ms (before the head), body_delay_ms (after the head, before the body),
  omit_length (no Content-Length; the body ends when the connection closes),
  chunk_size and chunk_delay_ms (send the body in pieces with a pause after each),
  repeat (a scripted answer that stays at the head of its queue).
"""

import base64
import copy
import json
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from cors import cors_headers


def json_answer(value, status=200):
    return {"status": status, "json": value}


def answer_body(answer):
    if "json" in answer:
        return json.dumps(answer["json"], ensure_ascii=False, separators=(",", ":")).encode("utf-8"), "application/json"
    if "body_bytes" in answer:
        return answer["body_bytes"], "application/octet-stream"
    if "body_base64" in answer:
        return base64.b64decode(answer["body_base64"]), "application/octet-stream"
    if "body_file" in answer:
        with open(answer["body_file"], "rb") as file:
            return file.read(), "application/octet-stream"
    return answer.get("body", "").encode("utf-8"), "text/plain; charset=utf-8"


class Request:
    """What an endpoint handler receives."""

    def __init__(self, method, target, headers, body):
        self.method = method
        self.target = target
        parts = urllib.parse.urlsplit(target)
        self.path = parts.path
        self.query = urllib.parse.parse_qsl(parts.query, keep_blank_values=True)
        self.headers = headers
        self.body = body

    def header(self, name):
        for key, value in self.headers:
            if key.lower() == name.lower():
                return value
        return None

    def bearer_token(self):
        value = self.header("Authorization")
        if value is None or not value.startswith("Bearer "):
            return None
        return value[len("Bearer "):]

    def json(self):
        return json.loads(self.body.decode("utf-8"))

    def record(self):
        return {
            "method": self.method,
            "target": self.target,
            "path": self.path,
            "query": [list(pair) for pair in self.query],
            "headers": [list(pair) for pair in self.headers],
            "body": self.body.decode("utf-8", errors="replace"),
            "body_base64": base64.b64encode(self.body).decode("ascii"),
        }


class FakeService:
    def __init__(self, initial_state):
        self.lock = threading.Lock()
        self.initial_state = copy.deepcopy(initial_state)
        self.state = copy.deepcopy(initial_state)
        self.routes = []
        self.controls = {}
        self.scripts = []
        self.recorded = []
        self.base_url = ""
        # Endpoint groups keep their own bookkeeping here (debits, tasks, ...), cleared by a reset.
        self.memory = {}

    def route(self, method, pattern, handler):
        """Registers handler(service, request, match) for a path; pattern is exact or ends in "*"."""
        self.routes.append((method, pattern, handler))

    def control_route(self, method, name, handler):
        """Registers handler(service, request) for /__control/<name>; it takes the service lock itself."""
        self.controls[(method, name)] = handler

    @staticmethod
    def matches(pattern, path):
        if pattern.endswith("*"):
            return path.startswith(pattern[:-1])
        return path == pattern

    def scripted_answer(self, method, path):
        with self.lock:
            for script in self.scripts:
                if script["method"] == method and self.matches(script["path"], path) and script["responses"]:
                    answer = script["responses"][0]
                    if not answer.get("repeat"):
                        script["responses"].pop(0)
                    return answer
        return None

    def control(self, request):
        name = request.path[len("/__control/"):]
        handler = self.controls.get((request.method, name))
        if handler is not None:
            return handler(self, request)
        with self.lock:
            if name == "script" and request.method == "POST":
                script = request.json()
                self.scripts.append({"method": script["method"], "path": script["path"],
                                     "responses": list(script["responses"])})
                return json_answer({"ok": True})
            if name == "state" and request.method == "POST":
                self.state.update(request.json())
                return json_answer({"ok": True})
            if name == "state" and request.method == "GET":
                return json_answer(self.state)
            if name == "requests":
                return json_answer(list(self.recorded))
            if name == "reset":
                self.state = copy.deepcopy(self.initial_state)
                self.scripts = []
                self.recorded = []
                self.memory = {}
                return json_answer({"ok": True})
        return json_answer({"message": "unknown control " + name}, 404)

    def answer(self, request):
        if request.path.startswith("/__control/"):
            return self.control(request)
        with self.lock:
            self.recorded.append(request.record())
        scripted = self.scripted_answer(request.method, request.path)
        if scripted is not None:
            return scripted
        for method, pattern, handler in self.routes:
            if method == request.method and self.matches(pattern, request.path):
                return handler(self, request)
        return json_answer({"statusCode": 404, "message": "Cannot " + request.method + " " + request.path}, 404)


class Handler(BaseHTTPRequestHandler):
    # HTTP/1.0: one request per connection, so an answer without a length ends when the connection closes.
    protocol_version = "HTTP/1.0"
    service = None

    def log_message(self, format, *args):
        pass

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        request = Request(self.command, self.path, list(self.headers.items()), body)
        answer = self.service.answer(request)
        self.send_answer(answer)

    def do_OPTIONS(self):
        # A browser's preflight: answered for the page's origins, never recorded or scripted.
        self.send_answer({"status": 204, "body": ""})

    do_GET = handle_any
    do_POST = handle_any
    do_PUT = handle_any
    do_DELETE = handle_any

    def send_answer(self, answer):
        time.sleep(answer.get("delay_ms", 0) / 1000)
        body, content_type = answer_body(answer)
        self.send_response(answer.get("status", 200))
        headers = cors_headers(self.headers.get("Origin"))
        headers.update(answer.get("headers", {}))
        headers.setdefault("Content-Type", content_type)
        for name, value in headers.items():
            self.send_header(name, value)
        if not answer.get("omit_length"):
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.flush()
        time.sleep(answer.get("body_delay_ms", 0) / 1000)
        chunk_size = answer.get("chunk_size") or len(body) or 1
        for start in range(0, len(body), chunk_size):
            self.wfile.write(body[start:start + chunk_size])
            self.wfile.flush()
            time.sleep(answer.get("chunk_delay_ms", 0) / 1000)


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that gave up (a time-out under test) closes its end; that is no failure of ours.
        pass


def serve(service, port):
    handler = type("BoundHandler", (Handler,), {"service": service})
    server = Server(("127.0.0.1", port), handler)
    service.base_url = "http://127.0.0.1:%d" % server.server_address[1]
    return server
