"""The pipeline's side of the resident services: JSON requests with the shared token."""

import os
import urllib.parse

import requests

from .service import knows_token, service_token

CONNECT_SECONDS = 5
READ_SECONDS = 900
# The service behind each address variable, whatever endpoint of it is called.
SERVICE_NAMES = {"QUORVIN_OCR_SERVICE_URL": "ocr", "QUORVIN_INPAINT_SERVICE_URL": "inpaint"}


class ServiceUnavailable(RuntimeError):
    """The service is not configured, not reachable, or did not do the work."""


def call(url_variable, path, body):
    """The JSON answer of a service, or ServiceUnavailable with the reason."""
    base = (os.environ.get(url_variable) or "").strip().rstrip("/")
    if not base:
        raise ServiceUnavailable(f"{url_variable} is not set")
    address = urllib.parse.urlsplit(base)
    if address.scheme != "http" or address.hostname not in ("127.0.0.1", "localhost", "::1"):
        # The token is this machine's secret: it is never sent anywhere else.
        raise ServiceUnavailable(f"{url_variable} is not a loopback http address")
    token = service_token()
    if not token:
        raise ServiceUnavailable("no service token")
    # The token and the body go only to a process that proves it is the service.
    name = SERVICE_NAMES.get(url_variable, path.strip("/"))
    if not knows_token(base, name, token):
        raise ServiceUnavailable(f"{base} did not prove it is the {name} service")
    session = requests.Session()
    session.trust_env = False  # the services listen on this machine; no proxy stands between
    try:
        response = session.post(base + path, json=body, headers={"X-Quorvin-Token": token},
                                timeout=(CONNECT_SECONDS, READ_SECONDS))
    except requests.RequestException as error:
        raise ServiceUnavailable(f"{base}{path} unreachable ({type(error).__name__})") from None
    finally:
        session.close()
    try:
        answer = response.json()
    except ValueError:
        answer = None
    if response.status_code != 200 or not isinstance(answer, dict):
        detail = answer.get("error") if isinstance(answer, dict) else response.reason
        raise ServiceUnavailable(f"{base}{path} answered {response.status_code}: {detail}")
    return answer
