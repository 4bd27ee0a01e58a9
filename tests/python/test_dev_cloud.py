"""The development cloud's endpoints for the page: sign-in sessions, profile, catalogue, flags, CORS and
the image-edit task form, against the real server on loopback."""

import json
import subprocess
import urllib.error
import urllib.parse
import urllib.request
import uuid

import pytest

from conftest import PYTHON, REPO

SERVER = REPO + "/tests/fakes/cloud_service/server.py"
PAGE_ORIGIN = "http://127.0.0.1:4321"


@pytest.fixture(scope="module")
def server():
    process = subprocess.Popen([PYTHON, SERVER], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    line = process.stdout.readline().strip()
    assert line.startswith("listening "), line
    yield line[len("listening "):]
    process.stdin.close()
    process.wait(timeout=10)


class Cloud:
    def __init__(self, base):
        self.base = base

    def send(self, method, path, body=None, headers=None, raw=None):
        data = raw if raw is not None else (json.dumps(body).encode() if body is not None else None)
        request = urllib.request.Request(self.base + path, data=data, method=method, headers=headers or {})
        if body is not None:
            request.add_header("Content-Type", "application/json")
        try:
            with urllib.request.urlopen(request, timeout=10) as reply:
                return reply.status, dict(reply.headers), reply.read()
        except urllib.error.HTTPError as error:
            return error.code, dict(error.headers), error.read()

    def json(self, method, path, body=None, headers=None, raw=None):
        status, _, content = self.send(method, path, body, headers, raw)
        return status, json.loads(content) if content else None


@pytest.fixture
def cloud(server):
    cloud = Cloud(server)
    cloud.send("POST", "/__control/reset")
    return cloud


def new_session(cloud):
    status, created = cloud.json("POST", "/auth/client-login/sessions",
                                 {"clientType": "desktop", "deviceId": "desktop_0123456789abcdef", "clientVersion": "1.4.1"})
    assert status == 200
    return created


def signed_in(cloud, name="Ann"):
    created = new_session(cloud)
    cloud.json("POST", "/__control/sign-in", {"action": "confirm", "name": name})
    return cloud.json("GET", "/auth/client-login/sessions/" + created["sessionId"])[1]["session"]["accessToken"]


class TestSignIn:
    def test_a_person_confirms_on_the_page_and_the_session_carries_a_well_formed_token(self, cloud):
        created = new_session(cloud)
        assert created["loginUrl"].startswith(cloud.base + "/client-login/confirm?session=")
        assert cloud.json("GET", "/auth/client-login/sessions/" + created["sessionId"])[1]["status"] == "PENDING"

        status, headers, page = cloud.send("GET", created["loginUrl"][len(cloud.base):])
        assert status == 200 and headers["Content-Type"].startswith("text/html")
        assert 'name="session" value="%s"' % created["sessionId"] in page.decode()

        form = urllib.parse.urlencode({"session": created["sessionId"], "name": "Zoë", "action": "confirm"}).encode()
        status, _, page = cloud.send("POST", "/client-login/confirm", raw=form,
                                     headers={"Content-Type": "application/x-www-form-urlencoded"})
        assert status == 200 and "Zoë" in page.decode()

        reply = cloud.json("GET", "/auth/client-login/sessions/" + created["sessionId"])[1]
        assert reply["status"] == "CONFIRMED"
        session = reply["session"]
        assert session["nickname"] == "Zoë" and session["refreshToken"]
        marker, middle, last = session["accessToken"].split(".")
        assert marker == "qvat" and middle and last

    @pytest.mark.parametrize("action, status", [("expire", "EXPIRED"), ("cancel", "CANCELED")])
    def test_controls_end_a_session_and_an_ended_session_cannot_be_confirmed(self, cloud, action, status):
        created = new_session(cloud)
        assert cloud.json("POST", "/__control/sign-in", {"action": action, "sessionId": created["sessionId"]})[1]["status"] == status
        cloud.json("POST", "/__control/sign-in", {"action": "confirm"})
        reply = cloud.json("GET", "/auth/client-login/sessions/" + created["sessionId"])[1]
        assert reply == {"status": status, "pollIntervalSeconds": 2}

    def test_a_session_expires_after_its_lifetime(self, cloud):
        cloud.json("POST", "/__control/state", {"sign_in": {"pollIntervalSeconds": 1, "ttlSeconds": 0}})
        created = new_session(cloud)
        assert cloud.json("GET", "/auth/client-login/sessions/" + created["sessionId"])[1]["status"] == "EXPIRED"

    def test_the_control_lists_sessions_with_what_the_page_sent(self, cloud):
        new_session(cloud)
        sessions = cloud.json("GET", "/__control/sign-in")[1]
        assert [(s["deviceId"], s["clientVersion"], s["status"]) for s in sessions] == [("desktop_0123456789abcdef", "1.4.1", "PENDING")]

    @pytest.mark.parametrize("body", [{}, {"clientType": "web", "deviceId": "x"}, {"clientType": "desktop"}])
    def test_a_create_request_without_the_desktop_client_fields_is_refused(self, cloud, body):
        assert cloud.json("POST", "/auth/client-login/sessions", body)[0] == 400


class TestProfileAndBalance:
    def test_the_profile_needs_an_issued_token_and_shows_the_debit_balance(self, cloud):
        token = signed_in(cloud)
        assert cloud.json("GET", "/users/me", headers={"Authorization": "Bearer qvat.made.up"})[0] == 401
        status, profile = cloud.json("GET", "/users/me", headers={"Authorization": "Bearer " + token})
        assert status == 200
        assert (profile["nickname"], profile["account"], profile["pointsBalance"]) == ("Ann", "Ann", 100)

        debit = {"clientTaskId": str(uuid.uuid4()), "productType": "cloud.image_translate", "modelKey": "gpt-image-2"}
        assert cloud.json("POST", "/points/cloud-task/debit", debit, {"Authorization": "Bearer " + token})[1]["cost"] == 5
        assert cloud.json("GET", "/users/me", headers={"Authorization": "Bearer " + token})[1]["pointsBalance"] == 95
        cloud.json("POST", "/points/cloud-task/refund", {"clientTaskId": debit["clientTaskId"]}, {"Authorization": "Bearer " + token})
        assert cloud.json("GET", "/users/me", headers={"Authorization": "Bearer " + token})[1]["pointsBalance"] == 100

    @pytest.mark.parametrize("product, model, cost", [
        ("cloud.image_translate", "doubao-seedream-5.0-lite", 2),
        ("cloud.image_free_edit", "doubao-seedream-5.0-lite", 4),
        ("cloud.image_free_edit", "gpt-image-2", 6),
        ("cloud.image_translate", "unknown-model", 1),
    ])
    def test_a_debit_costs_the_catalogue_price_else_the_configured_cost(self, cloud, product, model, cost):
        debit = {"clientTaskId": str(uuid.uuid4()), "productType": product, "modelKey": model}
        assert cloud.json("POST", "/points/cloud-task/debit", debit, {"Authorization": "Bearer t"})[1]["cost"] == cost


class TestCatalogueAndFlags:
    @pytest.mark.parametrize("locale, label", [("zh-CN", "简体中文"), ("zh-TW", "简体中文"), ("en", "Simplified Chinese")])
    def test_the_catalogue_offers_models_at_different_prices_in_the_asked_locale(self, cloud, locale, label):
        catalog = cloud.json("GET", "/products/catalog", headers={"x-locale": locale})[1]
        translate = next(p for p in catalog["products"] if p["productType"] == "cloud.image_translate")
        fields = {field["key"]: field for field in translate["form"]["fields"]}
        assert len(fields["model_key"]["options"]) >= 2
        assert {o["value"]: o["label"] for o in fields["source_lang"]["options"]}["Simplified Chinese"] == label
        prices = {r["modelKey"]: r["pointsCost"] for r in catalog["pointsRules"] if r["productType"] == "cloud.image_translate"}
        assert len(set(prices.values())) >= 2
        assert any(p["productType"] == "cloud.image_free_edit" for p in catalog["products"])

    def test_feature_flags_are_global_translate_app_entries_after_the_runtime_configs(self, cloud):
        cloud.json("POST", "/__control/state", {"feature_flags": {"TRANSLATE_SHOW_ENGINE_TAB_SWITCH": "0"},
                                                "runtime_configs": [{"scopeType": "global", "scopeRef": "other", "envKey": "X",
                                                                     "valueTemplate": "y", "enabled": True}]})
        entries = cloud.json("GET", "/products/runtime-env-configs")[1]
        assert [e["envKey"] for e in entries] == ["X", "TRANSLATE_SHOW_ENGINE_TAB_SWITCH"]
        assert entries[1] == {"scopeType": "global", "scopeRef": "translate_app", "envKey": "TRANSLATE_SHOW_ENGINE_TAB_SWITCH",
                              "valueTemplate": "0", "enabled": True}


class TestCors:
    @pytest.mark.parametrize("origin", ["app://localhost", PAGE_ORIGIN, "http://localhost:1420"])
    def test_the_page_origins_may_send_the_page_headers_and_read_answers(self, cloud, origin):
        status, headers, _ = cloud.send("OPTIONS", "/products/catalog", headers={
            "Origin": origin, "Access-Control-Request-Method": "GET", "Access-Control-Request-Headers": "x-locale"})
        assert status == 204
        assert headers["Access-Control-Allow-Origin"] == origin
        allowed = [name.strip().lower() for name in headers["Access-Control-Allow-Headers"].split(",")]
        assert {"authorization", "content-type", "x-locale"} <= set(allowed)
        _, headers, _ = cloud.send("GET", "/products/catalog", headers={"Origin": origin, "x-locale": "en"})
        assert headers["Access-Control-Allow-Origin"] == origin

    def test_another_origin_gets_no_grant_and_preflights_are_not_recorded(self, cloud):
        _, headers, _ = cloud.send("OPTIONS", "/users/me", headers={"Origin": "https://evil.example"})
        assert "Access-Control-Allow-Origin" not in headers
        _, headers, _ = cloud.send("GET", "/products/catalog", headers={"Origin": "https://evil.example"})
        assert "Access-Control-Allow-Origin" not in headers
        assert [r["method"] for r in cloud.json("GET", "/__control/requests")[1]] == ["GET"]


def multipart(parts):
    boundary = "----qv" + uuid.uuid4().hex
    body = b""
    for name, value, file_name, content_type in parts:
        disposition = 'form-data; name="%s"' % name + ('; filename="%s"' % file_name if file_name else "")
        body += ("--%s\r\nContent-Disposition: %s\r\n" % (boundary, disposition)).encode()
        if content_type:
            body += ("Content-Type: %s\r\n" % content_type).encode()
        body += b"\r\n" + value + b"\r\n"
    body += ("--%s--\r\n" % boundary).encode()
    return body, {"Content-Type": "multipart/form-data; boundary=" + boundary, "Authorization": "Bearer t"}


def edit_parts(mask=True, input_object=None):
    task_input = input_object or {"model_key": "gpt-image-2", "prompt": "blue sky", "output_dir": "/w"}
    parts = [("productType", b"cloud.image_free_edit", None, None), ("clientTaskId", b"id-1", None, None),
             ("input", json.dumps(task_input).encode(), None, None), ("image", b"\x89PNG", "page.png", "image/png")]
    if mask:
        parts.append(("referenceImage", b"\xff\xd8", "mask.jpg", "image/jpeg"))
    return parts


class TestImageEditTasks:
    def create(self, cloud, parts):
        body, headers = multipart(parts)
        return cloud.json("POST", "/tasks/multipart", headers=headers, raw=body)

    def test_the_edit_form_is_taken_with_and_without_a_mask_and_read_back(self, cloud):
        assert self.create(cloud, edit_parts(mask=True))[0] == 200
        assert self.create(cloud, edit_parts(mask=False))[0] == 200
        forms = cloud.json("GET", "/__control/task-forms")[1]
        assert forms[0]["parts"] == ["productType", "clientTaskId", "input", "image", "referenceImage"]
        assert forms[0]["files"]["referenceImage"] == {"fileName": "mask.jpg", "contentType": "image/jpeg", "size": 2}
        assert forms[0]["input"]["prompt"] == "blue sky" and forms[0]["clientTaskId"] == "id-1"
        assert forms[1]["parts"] == ["productType", "clientTaskId", "input", "image"]

    @pytest.mark.parametrize("parts", [
        [edit_parts()[i] for i in (0, 2, 1, 3)],
        edit_parts()[:3],
        edit_parts(input_object={"prompt": "p", "model_key": "m", "output_dir": "/w"}),
        [("productType", b"cloud.image_translate", None, None)] + edit_parts(mask=False)[1:],
    ])
    def test_a_form_out_of_order_or_incomplete_is_refused(self, cloud, parts):
        assert self.create(cloud, parts)[0] == 400

    @pytest.mark.parametrize("form, reads", [
        ("artifacts", lambda o: o["artifacts"][0]["url"]),
        ("primaryAsset", lambda o: o["primaryAsset"]["url"]),
        ("assets", lambda o: o["assets"][0]["url"]),
        ("none", lambda o: o["artifacts"] + o["assets"] + [o["primaryAsset"]] == [None]),
    ])
    def test_success_answers_the_chosen_result_form_and_its_file_is_a_png(self, cloud, form, reads):
        cloud.json("POST", "/__control/state", {"task_plan": {"statuses": ["running"], "final": "success", "result": form}})
        task = self.create(cloud, edit_parts())[1]
        assert cloud.json("GET", "/tasks/" + task["id"], headers={"Authorization": "Bearer t"})[1]["status"] == "running"
        output = cloud.json("GET", "/tasks/" + task["id"], headers={"Authorization": "Bearer t"})[1]["output"]
        url = reads(output)
        if form == "none":
            assert url is True
        else:
            status, _, content = cloud.send("GET", url[len(cloud.base):])
            assert status == 200 and content.startswith(b"\x89PNG")

    def test_a_failed_edit_is_refunded_once_and_a_waived_debit_not_at_all(self, cloud):
        auth = {"Authorization": "Bearer t"}
        charged = {"clientTaskId": "charged", "productType": "cloud.image_free_edit", "modelKey": "gpt-image-2"}
        assert cloud.json("POST", "/points/cloud-task/debit", charged, auth)[1]["balanceAfter"] == 94
        assert cloud.json("POST", "/points/cloud-task/refund", {"clientTaskId": "charged"}, auth)[1]["refunded"] is True
        assert cloud.json("POST", "/points/cloud-task/refund", {"clientTaskId": "charged"}, auth)[1]["refunded"] is False
        cloud.json("POST", "/__control/state", {"debit": {"cost": 1, "skipped": True, "balance": 100}})
        waived = cloud.json("POST", "/points/cloud-task/debit", dict(charged, clientTaskId="waived"), auth)[1]
        assert (waived["cost"], waived["skipped"], waived["balanceAfter"]) == (0, True, 100)
