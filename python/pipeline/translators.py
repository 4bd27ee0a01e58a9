"""Machine translation through DeepL and Google Translate (v2), batched per page.

Keys travel only in request headers, never in addresses, and every error text is cleaned of
them, so no key can reach a log line.
"""

import os
import time
import urllib.parse

import requests

from . import languages, messages

CONNECT_SECONDS = 10
READ_SECONDS = 60
ATTEMPTS = 3
RETRY_PAUSE_SECONDS = 1.0


class TranslationError(RuntimeError):
    """A failure with a message the user can act on."""


class Unsupported(TranslationError):
    """The service cannot translate into the requested language."""


def _base_url(variable, default):
    value = (os.environ.get(variable) or "").strip() or default
    if urllib.parse.urlsplit(value).scheme not in ("http", "https"):
        raise TranslationError(f"{variable} must be an http or https address")
    return value.rstrip("/")


def _batches(texts, max_items, max_chars):
    batch, size = [], 0
    for index, text in enumerate(texts):
        if batch and (len(batch) >= max_items or size + len(text) > max_chars):
            yield batch
            batch, size = [], 0
        batch.append(index)
        size += len(text)
    if batch:
        yield batch


class _Service:
    name = ""

    def __init__(self, key, session=None):
        self.key = key
        self.session = session or requests.Session()

    def _use_url(self, url):
        self.url = url
        # A service on this machine is reached directly, never through a proxy of the environment.
        self.session.trust_env = urllib.parse.urlsplit(url).hostname not in ("127.0.0.1", "localhost", "::1")

    def _post(self, url, payload, headers):
        """The decoded JSON answer, retrying on rate limits and server errors."""
        last_status = None
        for attempt in range(ATTEMPTS):
            try:
                response = self.session.post(url, json=payload, headers=headers, timeout=(CONNECT_SECONDS, READ_SECONDS))
            except requests.Timeout:
                raise TranslationError(messages.text("timeout", service=self.name)) from None
            except requests.RequestException:
                raise TranslationError(messages.text("network", service=self.name)) from None
            status = response.status_code
            if status == 429 or status >= 500:
                last_status = status
                if attempt + 1 < ATTEMPTS:
                    time.sleep(RETRY_PAUSE_SECONDS * (2 ** attempt))
                    continue
                if status == 429:
                    raise TranslationError(messages.text("busy", service=self.name))
                raise TranslationError(messages.text("unavailable", service=self.name, status=status))
            if status >= 400:
                self._raise_for(status, response)
            try:
                return response.json()
            except ValueError:
                raise TranslationError(messages.text("bad_answer", service=self.name)) from None
        raise TranslationError(messages.text("unavailable", service=self.name, status=last_status))

    def _detail(self, response):
        try:
            body = response.json()
        except ValueError:
            body = {}
        detail = ""
        if isinstance(body, dict):
            error = body.get("error")
            detail = body.get("message") or (error.get("message") if isinstance(error, dict) else error) or ""
        return self.scrub(str(detail)[:200])

    def scrub(self, text):
        return text.replace(self.key, "***") if self.key else text

    def _raise_for(self, status, response):
        raise TranslationError(messages.text("rejected", service=self.name, status=status,
                                             detail=self._detail(response) or response.reason))

    def _translate_in_batches(self, texts, max_items, max_chars, send, text_key):
        """The translations of texts in their order; `send` posts one batch and returns the answer's items."""
        results = [None] * len(texts)
        for batch in _batches(texts, max_items, max_chars):
            items = send([texts[i] for i in batch])
            if not isinstance(items, list) or len(items) != len(batch):
                raise TranslationError(messages.text("bad_answer", service=self.name))
            for index, item in zip(batch, items):
                results[index] = str(item.get(text_key, "")) if isinstance(item, dict) else ""
        return results


class DeepL(_Service):
    name = "DeepL"

    def __init__(self, key, mode, session=None):
        super().__init__(key, session)
        default = "https://api.deepl.com" if mode == "pro" else "https://api-free.deepl.com"
        self._use_url(_base_url("QUORVIN_DEEPL_API_URL", default) + "/v2/translate")

    def _raise_for(self, status, response):
        if status in (401, 403):
            raise TranslationError(messages.text("deepl_key"))
        if status == 456:
            raise TranslationError(messages.text("deepl_quota"))
        super()._raise_for(status, response)

    def translate(self, texts, source, target):
        target_code = languages.deepl_target(target)
        if target_code is None:
            raise Unsupported(messages.text("unsupported", service=self.name, language=target))
        source_code = languages.deepl_source(source)

        def send(batch):
            payload = {"text": batch, "target_lang": target_code}
            if source_code:
                payload["source_lang"] = source_code
            answer = self._post(self.url, payload, {"Authorization": f"DeepL-Auth-Key {self.key}"})
            return answer.get("translations") if isinstance(answer, dict) else None

        return self._translate_in_batches(texts, 50, 60000, send, "text")


class Google(_Service):
    name = "Google Translate"

    def __init__(self, key, session=None):
        super().__init__(key, session)
        self._use_url(_base_url("QUORVIN_GOOGLE_TRANSLATE_API_URL", "https://translation.googleapis.com")
                      + "/language/translate/v2")

    def _raise_for(self, status, response):
        reasons = self._reasons(response)
        if reasons & {"keyInvalid", "API_KEY_INVALID", "keyExpired", "API_KEY_EXPIRED"} or (
                status == 400 and "api key" in self._detail(response).lower()):
            raise TranslationError(messages.text("google_key"))
        if reasons & {"accessNotConfigured", "SERVICE_DISABLED"}:
            raise TranslationError(messages.text("google_disabled"))
        if reasons & {"dailyLimitExceeded", "quotaExceeded", "userRateLimitExceeded", "rateLimitExceeded",
                      "RATE_LIMIT_EXCEEDED"}:
            raise TranslationError(messages.text("google_quota"))
        if status in (401, 403):
            raise TranslationError(messages.text("google_key"))
        super()._raise_for(status, response)

    @staticmethod
    def _reasons(response):
        try:
            error = response.json().get("error", {})
        except (ValueError, AttributeError):
            return set()
        reasons = set()
        for field in ("errors", "details"):
            for item in error.get(field, []) if isinstance(error, dict) else []:
                if isinstance(item, dict) and item.get("reason"):
                    reasons.add(str(item["reason"]))
        if isinstance(error, dict) and error.get("status"):
            reasons.add(str(error["status"]))
        return reasons

    def translate(self, texts, source, target):
        target_code = languages.google_code(target)
        if target_code is None:
            raise Unsupported(messages.text("unsupported", service=self.name, language=target))
        source_code = languages.google_code(source)

        def send(batch):
            payload = {"q": batch, "target": target_code, "format": "text"}
            if source_code:
                payload["source"] = source_code
            answer = self._post(self.url, payload, {"X-Goog-Api-Key": self.key})
            data = answer.get("data") if isinstance(answer, dict) else None
            return data.get("translations") if isinstance(data, dict) else None

        return self._translate_in_batches(texts, 128, 25000, send, "translatedText")


def configured():
    """The translators the settings turn on, in the order they are tried."""
    services = []
    deepl_key = (os.environ.get("QUORVIN_DEEPL_API_KEY") or "").strip()
    if os.environ.get("QUORVIN_DEEPL_ENABLED") == "1" and deepl_key:
        mode = (os.environ.get("QUORVIN_DEEPL_MODE") or "").strip().lower()
        if mode not in ("free", "pro"):
            mode = "free" if deepl_key.endswith(":fx") else "pro"
        services.append(DeepL(deepl_key, mode))
    google_key = (os.environ.get("QUORVIN_GOOGLE_TRANSLATE_API_KEY") or "").strip()
    if os.environ.get("QUORVIN_GOOGLE_TRANSLATE_ENABLED") == "1" and google_key:
        services.append(Google(google_key))
    return services


def translate(texts, source, target, services, log):
    """(translations, name of the service that made them). The next service is tried when one fails;
    when every one fails, the first failure is raised."""
    first_error = None
    for service in services:
        try:
            return service.translate(texts, source, target), service.name
        except TranslationError as error:
            log(f"{service.name} failed: {service.scrub(str(error))}")
            first_error = first_error or error
    raise first_error or TranslationError(messages.text("no_translator"))
