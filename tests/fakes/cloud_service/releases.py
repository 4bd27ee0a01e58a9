"""The application release check.

State section "release_check": the JSON answered by /translate-releases/check.
"""

from fake_http import json_answer

DEFAULT_STATE = {
    "release_check": {"hasUpdate": False, "release": None},
}


def check(service, request):
    with service.lock:
        return json_answer(service.state["release_check"])


def register(service):
    service.route("GET", "/translate-releases/check", check)
