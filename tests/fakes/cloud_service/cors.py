"""Cross-origin answers for the page, which calls the service from its own origin: the window's
app://localhost, or serve mode's http://127.0.0.1:<port> in a browser. Other origins get no grant."""

import re

PAGE_ORIGIN = re.compile(r"^(app://localhost|http://(127\.0\.0\.1|localhost)(:\d+)?)$")


def cors_headers(origin):
    if origin is None or not PAGE_ORIGIN.match(origin):
        return {}
    return {
        "Access-Control-Allow-Origin": origin,
        "Access-Control-Allow-Methods": "GET, POST, PUT, DELETE, OPTIONS",
        "Access-Control-Allow-Headers": "Authorization, Content-Type, X-Device-Id, x-locale",
        "Access-Control-Max-Age": "600",
        "Vary": "Origin",
    }
