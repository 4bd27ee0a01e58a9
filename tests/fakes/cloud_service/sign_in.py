"""Browser sign-in sessions of the page, with a confirm page a person can use and controls for tests.

The page creates a session, opens its loginUrl in the browser and polls the session until it is
confirmed, expired or cancelled. Any name is accepted; each name is one user, all sharing one balance.

State section "sign_in": {"pollIntervalSeconds": int, "ttlSeconds": int}

Controls:
  POST /__control/sign-in  {"action": "confirm" | "expire" | "cancel", "sessionId": id (default: the
                           latest session), "name": text (confirm only)}  answers the session.
  GET  /__control/sign-in  every session, oldest first.
"""

import base64
import html
import secrets
import time
import urllib.parse
import uuid

from fake_http import json_answer

# Access tokens of this service begin with this word (the page checks for it).
TOKEN_MARKER = "qvat"
DEFAULT_NAME = "测试用户"

DEFAULT_STATE = {
    "sign_in": {"pollIntervalSeconds": 2, "ttlSeconds": 600},
}


def books(service):
    return service.memory.setdefault("sign_in", {"sessions": {}, "order": [], "users": {}, "tokens": {}})


def user_for_token(service, token):
    """The user a token was issued to, or None. Call with the service lock held."""
    return books(service)["tokens"].get(token)


def issue_token(service, name):
    records = books(service)
    user = records["users"].get(name)
    if user is None:
        user = {"userId": len(records["users"]) + 1, "account": name, "nickname": name, "phone": ""}
        records["users"][name] = user
    payload = base64.urlsafe_b64encode(str(user["userId"]).encode()).decode().rstrip("=")
    token = "%s.%s.%s" % (TOKEN_MARKER, payload, secrets.token_hex(16))
    records["tokens"][token] = user
    return user, token


def current_status(service, session):
    if session["status"] == "PENDING" and time.monotonic() > session["expires"]:
        session["status"] = "EXPIRED"
    return session["status"]


def settle(service, session_id, action, name=None):
    """Confirms, expires or cancels a pending session; an ended session stays as it ended."""
    session = books(service)["sessions"].get(session_id)
    if session is None or current_status(service, session) != "PENDING":
        return session
    if action == "confirm":
        user, token = issue_token(service, (name or "").strip() or DEFAULT_NAME)
        session.update(status="CONFIRMED", user=user, accessToken=token, refreshToken=secrets.token_hex(16))
    elif action == "expire":
        session["status"] = "EXPIRED"
    elif action == "cancel":
        session["status"] = "CANCELED"
    return session


def public(session):
    return {key: session[key] for key in ("sessionId", "status", "deviceId", "clientType", "clientVersion", "loginUrl") if key in session}


def create(service, request):
    try:
        body = request.json()
    except ValueError:
        body = None
    if not isinstance(body, dict) or body.get("clientType") != "desktop" or not body.get("deviceId"):
        return json_answer({"statusCode": 400, "message": "clientType and deviceId are required"}, 400)
    session_id = str(uuid.uuid4())
    with service.lock:
        settings = service.state["sign_in"]
        login_url = "%s/client-login/confirm?session=%s" % (service.base_url, session_id)
        session = {"sessionId": session_id, "status": "PENDING", "deviceId": body["deviceId"], "clientType": "desktop",
                   "loginUrl": login_url, "expires": time.monotonic() + settings["ttlSeconds"]}
        if "clientVersion" in body:
            session["clientVersion"] = body["clientVersion"]
        books(service)["sessions"][session_id] = session
        books(service)["order"].append(session_id)
        return json_answer({"sessionId": session_id, "loginUrl": login_url,
                            "pollIntervalSeconds": settings["pollIntervalSeconds"]})


def poll(service, request):
    session_id = urllib.parse.unquote(request.path[len("/auth/client-login/sessions/"):])
    with service.lock:
        session = books(service)["sessions"].get(session_id)
        if session is None:
            return json_answer({"statusCode": 404, "message": "登录会话不存在"}, 404)
        reply = {"status": current_status(service, session), "pollIntervalSeconds": service.state["sign_in"]["pollIntervalSeconds"]}
        if session["status"] == "CONFIRMED":
            reply["session"] = dict(session["user"], accessToken=session["accessToken"], refreshToken=session["refreshToken"])
        return json_answer(reply)


PAGE = """<!doctype html>
<html lang="zh-CN"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">
<title>开发云端 · 登录确认</title>
<style>body{{font-family:sans-serif;max-width:28rem;margin:4rem auto;padding:0 1rem;line-height:1.5}}
input{{font-size:1rem;padding:.4rem;width:100%;box-sizing:border-box}}button{{font-size:1rem;padding:.4rem 1rem;margin:.8rem .5rem 0 0}}
.note{{color:#666;font-size:.9rem}}</style></head>
<body><h1>登录确认</h1>{body}
<p class="note">这是开发用的云端服务：任何名字都可以登录，积分不是真的。</p></body></html>"""


def page(body, status=200):
    return {"status": status, "body": PAGE.format(body=body), "headers": {"Content-Type": "text/html; charset=utf-8"}}


def confirm_page(service, request):
    session_id = dict(request.query).get("session", "")
    with service.lock:
        session = books(service)["sessions"].get(session_id)
        status = current_status(service, session) if session else None
    if status is None:
        return page("<p>登录会话不存在。</p>", 404)
    if status != "PENDING":
        return page("<p>这个登录会话已经结束（%s）。</p>" % html.escape(status))
    return page("""<p>桌面客户端请求登录。</p>
<form method="post" action="/client-login/confirm">
<input type="hidden" name="session" value="{session}">
<label>名字 <input name="name" value="{name}" autofocus></label>
<button name="action" value="confirm">确认登录</button><button name="action" value="cancel">取消</button>
</form>""".format(session=html.escape(session_id), name=html.escape(DEFAULT_NAME)))


def confirm_submit(service, request):
    fields = dict(urllib.parse.parse_qsl(request.body.decode("utf-8"), keep_blank_values=True))
    action = "cancel" if fields.get("action") == "cancel" else "confirm"
    with service.lock:
        session = settle(service, fields.get("session", ""), action, fields.get("name"))
    if session is None:
        return page("<p>登录会话不存在。</p>", 404)
    if session["status"] == "CONFIRMED":
        return page("<p>已登录为 <b>%s</b>，可以回到应用了。</p>" % html.escape(session["user"]["nickname"]))
    return page("<p>登录已取消或已过期（%s）。</p>" % html.escape(session["status"]))


def control_settle(service, request):
    body = request.json()
    with service.lock:
        order = books(service)["order"]
        session_id = body.get("sessionId") or (order[-1] if order else "")
        session = settle(service, session_id, body.get("action"), body.get("name"))
        if session is None:
            return json_answer({"message": "no such session"}, 404)
        return json_answer(public(session))


def control_list(service, request):
    with service.lock:
        records = books(service)
        return json_answer([public(dict(records["sessions"][sid], status=current_status(service, records["sessions"][sid])))
                            for sid in records["order"]])


def register(service):
    service.route("POST", "/auth/client-login/sessions", create)
    service.route("GET", "/auth/client-login/sessions/*", poll)
    service.route("GET", "/client-login/confirm", confirm_page)
    service.route("POST", "/client-login/confirm", confirm_submit)
    service.control_route("POST", "sign-in", control_settle)
    service.control_route("GET", "sign-in", control_list)
