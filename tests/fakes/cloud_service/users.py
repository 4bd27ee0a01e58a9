"""The signed-in user's profile. The points balance is the one the debit and refund move (state "debit")."""

from fake_http import json_answer
from sign_in import user_for_token

DEFAULT_STATE = {}


def me(service, request):
    with service.lock:
        user = user_for_token(service, request.bearer_token() or "")
        if user is None:
            return json_answer({"statusCode": 401, "message": "登录已失效，请重新登录"}, 401)
        balance = service.state["debit"]["balance"]
        return json_answer(dict(user, pointsBalance=balance, points={"balance": balance}, membership=None))


def register(service):
    service.route("GET", "/users/me", me)
