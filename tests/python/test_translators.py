import http.server
import socket
import threading

import pytest

from fakes import FakeTranslator
from pipeline import translators

KEY = "secret-key-1234:fx"


@pytest.fixture
def fake(monkeypatch):
    with FakeTranslator() as server:
        monkeypatch.setenv("QUORVIN_DEEPL_API_URL", server.url)
        monkeypatch.setenv("QUORVIN_GOOGLE_TRANSLATE_API_URL", server.url)
        monkeypatch.setattr(translators, "RETRY_PAUSE_SECONDS", 0.01)
        yield server


def test_deepl_translates_in_batches_with_the_key_in_a_header(fake):
    texts = [f"line {i}" for i in range(120)]
    result = translators.DeepL(KEY, "free").translate(texts, "zh", "en")
    assert result == [f"[EN-US] line {i}" for i in range(120)]
    assert [len(payload["text"]) for _, _, payload in fake.requests] == [50, 50, 20]
    path, headers, payload = fake.requests[0]
    assert path == "/v2/translate" and headers["Authorization"] == f"DeepL-Auth-Key {KEY}"
    assert payload["source_lang"] == "ZH" and payload["target_lang"] == "EN-US"
    assert all(KEY not in p for p, _, _ in fake.requests)


def test_google_translates_in_batches_with_the_key_in_a_header(fake):
    texts = [f"line {i}" for i in range(130)]
    result = translators.Google(KEY).translate(texts, "jp", "cht")
    assert result[129] == "[zh-TW] line 129"
    assert [len(payload["q"]) for _, _, payload in fake.requests] == [128, 2]
    path, headers, payload = fake.requests[0]
    assert path == "/language/translate/v2" and headers["X-Goog-Api-Key"] == KEY
    assert payload == {"q": payload["q"], "target": "zh-TW", "format": "text", "source": "ja"}


@pytest.mark.parametrize("service,status,body,needle", [
    ("deepl", 403, {"message": "Wrong key"}, "rejected the API key"),
    ("deepl", 456, {"message": "Quota exceeded"}, "quota is used up"),
    ("deepl", 429, {}, "too many requests"),
    ("deepl", 500, {}, "unavailable (HTTP 500)"),
    ("deepl", 400, {"message": "Value for 'target_lang' not supported."}, "not supported"),
    ("google", 400, {"error": {"code": 400, "message": "API key not valid. Please pass a valid API key.",
                               "errors": [{"reason": "badRequest"}]}}, "rejected the API key"),
    ("google", 403, {"error": {"code": 403, "errors": [{"reason": "dailyLimitExceeded"}]}}, "quota is used up"),
    ("google", 403, {"error": {"code": 403, "status": "PERMISSION_DENIED",
                               "details": [{"reason": "SERVICE_DISABLED"}]}}, "not enabled"),
    ("google", 503, {}, "unavailable (HTTP 503)"),
])
def test_service_errors_become_messages_a_user_can_act_on(fake, service, status, body, needle):
    fake.status, fake.body = status, body
    translator = translators.DeepL(KEY, "pro") if service == "deepl" else translators.Google(KEY)
    with pytest.raises(translators.TranslationError) as raised:
        translator.translate(["你好"], "zh", "en")
    assert needle in str(raised.value) and KEY not in str(raised.value)


def test_passing_server_trouble_is_retried(fake):
    fake.failures_before_success = 2
    assert translators.DeepL(KEY, "free").translate(["a"], "en", "de") == ["[DE] a"]
    assert len(fake.requests) == 3


def test_an_unreachable_service_is_a_network_error(monkeypatch):
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    monkeypatch.setenv("QUORVIN_DEEPL_API_URL", f"http://127.0.0.1:{port}")
    with pytest.raises(translators.TranslationError, match="Cannot reach DeepL"):
        translators.DeepL(KEY, "free").translate(["a"], "en", "de")


def test_a_silent_service_times_out(monkeypatch):
    class Silent(http.server.BaseHTTPRequestHandler):
        def do_POST(self):  # noqa: N802
            threading.Event().wait(2)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Silent)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        monkeypatch.setenv("QUORVIN_GOOGLE_TRANSLATE_API_URL", f"http://127.0.0.1:{server.server_address[1]}")
        monkeypatch.setattr(translators, "READ_SECONDS", 0.3)
        with pytest.raises(translators.TranslationError, match="did not answer in time"):
            translators.Google(KEY).translate(["a"], "en", "de")
    finally:
        server.shutdown()
        server.server_close()


def test_unsupported_targets_and_the_fallback_to_the_next_service(fake):
    deepl, google = translators.DeepL(KEY, "free"), translators.Google("other-key")
    with pytest.raises(translators.Unsupported):
        deepl.translate(["a"], "en", "fil")
    lines = []
    texts, name = translators.translate(["a"], "en", "fil", [deepl, google], lines.append)
    assert texts == ["[tl] a"] and name == "Google Translate" and lines


def test_when_every_service_fails_the_first_failure_is_reported(fake):
    fake.status, fake.body = 403, {}
    services = [translators.DeepL(KEY, "free"), translators.Google("other-key")]
    with pytest.raises(translators.TranslationError, match="DeepL rejected"):
        translators.translate(["a"], "en", "de", services, lambda line: None)


@pytest.mark.parametrize("variables,expected", [
    ({}, []),
    ({"QUORVIN_DEEPL_ENABLED": "1", "QUORVIN_DEEPL_API_KEY": "  "}, []),
    ({"QUORVIN_DEEPL_ENABLED": "1", "QUORVIN_DEEPL_MODE": "pro", "QUORVIN_DEEPL_API_KEY": "k"}, ["DeepL"]),
    ({"QUORVIN_GOOGLE_TRANSLATE_ENABLED": "1", "QUORVIN_GOOGLE_TRANSLATE_API_KEY": " g "}, ["Google Translate"]),
    ({"QUORVIN_DEEPL_ENABLED": "1", "QUORVIN_DEEPL_API_KEY": "k", "QUORVIN_GOOGLE_TRANSLATE_ENABLED": "1",
      "QUORVIN_GOOGLE_TRANSLATE_API_KEY": "g"}, ["DeepL", "Google Translate"]),
])
def test_configured_services_follow_the_settings(monkeypatch, variables, expected):
    for name, value in variables.items():
        monkeypatch.setenv(name, value)
    assert [service.name for service in translators.configured()] == expected


def test_deepl_endpoints_by_mode(monkeypatch):
    assert translators.DeepL("k", "free").url == "https://api-free.deepl.com/v2/translate"
    assert translators.DeepL("k", "pro").url == "https://api.deepl.com/v2/translate"
    monkeypatch.setenv("QUORVIN_DEEPL_API_URL", "ftp://example.com")
    with pytest.raises(translators.TranslationError):
        translators.DeepL("k", "free")
