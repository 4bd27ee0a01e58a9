"""Cross-origin access for the page, which calls the cloud service itself from the application's origin:
app://localhost in the window, a loopback address in serve mode and under the Vite development server."""

import re

PAGE_ORIGIN = re.compile(r"^(app://localhost|https?://(127\.0\.0\.1|localhost)(:\d+)?)$")


def allowed(origin):
    return origin is not None and PAGE_ORIGIN.match(origin) is not None


def answer_headers(origin):
    """Headers that let the page read an answer; none for another origin."""
    if not allowed(origin):
        return {}
    return {"Access-Control-Allow-Origin": origin, "Vary": "Origin"}


def preflight(request):
    """The answer to a browser's OPTIONS check before a request with the page's own headers."""
    origin = request.header("Origin")
    if not allowed(origin):
        return {"status": 403, "body": "origin not allowed"}
    headers = answer_headers(origin)
    headers.update({
        "Access-Control-Allow-Methods": "GET, POST, OPTIONS",
        "Access-Control-Allow-Headers": request.header("Access-Control-Request-Headers") or "Authorization, Content-Type, x-locale",
        "Access-Control-Max-Age": "600",
    })
    return {"status": 204, "headers": headers, "body": ""}
