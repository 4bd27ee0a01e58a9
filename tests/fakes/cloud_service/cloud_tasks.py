"""Points debit and refund, task creation from a multipart form, task polling and result files.

State sections:
  "debit": {"cost": int, "skipped": bool, "balance": int}; the balance is the one /users/me shows. A debit
           costs the catalogue's price of its product and model (products.py), else "cost".
  "task_plan": {"statuses": [in-progress statuses, one per poll], "final": "success" | "failed" | "canceled",
                "errorMessage": text or absent, "pollAfterMs": int or absent,
                "artifact": {"width": int, "height": int},
                "result": where a success puts the image: "artifacts" (default), "primaryAsset", "assets",
                          or "none" (a success without an address)}

Task forms, by their productType part (the first part): the backend's translation form
(productType, input, clientTaskId, image) and the page's image-edit form (productType, clientTaskId,
input, image, and referenceImage when a mask is sent).

Control: GET /__control/task-forms  the forms of the created tasks, oldest first: part names, the input
object, and each file part's file name, content type and size.
"""

import json
import uuid

from fake_http import json_answer
from png import png_bytes
from products import price_of

FORM_PARTS = {
    "cloud.image_translate": [["productType", "input", "clientTaskId", "image"]],
    "cloud.image_free_edit": [["productType", "clientTaskId", "input", "image"],
                              ["productType", "clientTaskId", "input", "image", "referenceImage"]],
}
EDIT_INPUT_KEYS = ["model_key", "prompt", "output_dir"]

DEFAULT_STATE = {
    "debit": {"cost": 1, "skipped": False, "balance": 100},
    "task_plan": {"statuses": ["queued", "running"], "final": "success", "pollAfterMs": 1000,
                  "artifact": {"width": 3, "height": 2}},
}


def unauthorized():
    return json_answer({"statusCode": 401, "message": "Unauthorized"}, 401)


def bookkeeping(service):
    return service.memory.setdefault("cloud_tasks", {"debits": {}, "refunds": set(), "tasks": {}})


def debit(service, request):
    if not request.bearer_token():
        return unauthorized()
    body = request.json()
    client_task_id = body["clientTaskId"]
    with service.lock:
        books = bookkeeping(service)
        settings = service.state["debit"]
        if client_task_id in books["debits"]:
            cost = books["debits"][client_task_id]
            return json_answer({"cost": cost, "balanceAfter": settings["balance"],
                                "skipped": settings["skipped"], "alreadyDebited": True})
        price = price_of(service, body.get("productType"), body.get("modelKey"))
        cost = 0 if settings["skipped"] else settings["cost"] if price is None else price
        if settings["balance"] < cost:
            return json_answer({"statusCode": 409, "message": "积分余额不足。", "error": "Conflict"}, 409)
        settings["balance"] -= cost
        books["debits"][client_task_id] = cost
        return json_answer({"cost": cost, "balanceAfter": settings["balance"],
                            "skipped": settings["skipped"], "alreadyDebited": False})


def refund(service, request):
    if not request.bearer_token():
        return unauthorized()
    client_task_id = request.json()["clientTaskId"]
    with service.lock:
        books = bookkeeping(service)
        if client_task_id not in books["debits"] or client_task_id in books["refunds"]:
            return json_answer({"refunded": False, "alreadyRefunded": client_task_id in books["refunds"]})
        books["refunds"].add(client_task_id)
        service.state["debit"]["balance"] += books["debits"][client_task_id]
        return json_answer({"refunded": True, "balanceAfter": service.state["debit"]["balance"]})


def multipart_parts(request):
    """The parts of a multipart/form-data body, in order: (name, file name or None, content type, bytes)."""
    content_type = request.header("Content-Type") or ""
    boundary = content_type.split("boundary=", 1)[1].encode("ascii")
    parts = []
    for section in request.body.split(b"--" + boundary)[1:]:
        if section.startswith(b"--"):
            break
        head, _, content = section[2:].partition(b"\r\n\r\n")
        name, file_name, part_type = None, None, None
        for line in head.decode("utf-8").split("\r\n"):
            key, _, value = line.partition(": ")
            if key.lower() == "content-disposition":
                name = value.split('name="', 1)[1].split('"', 1)[0]
                if 'filename="' in value:
                    file_name = value.split('filename="', 1)[1][:-1]
            elif key.lower() == "content-type":
                part_type = value
        parts.append((name, file_name, part_type, content[:-2]))
    return parts


def read_form(parts):
    """The form as tests read it back, or an error text when it is not one the service takes."""
    names = [part[0] for part in parts]
    product = parts[0][3].decode("utf-8", errors="replace") if parts and names[0] == "productType" else None
    if names not in FORM_PARTS.get(product, []):
        return None, "unexpected parts " + ",".join(map(str, names))
    values = {name: content for name, _, _, content in parts}
    try:
        task_input = json.loads(values["input"].decode("utf-8"))
    except ValueError:
        return None, "input is not JSON"
    if product == "cloud.image_free_edit" and list(task_input) != EDIT_INPUT_KEYS:
        return None, "input keys must be " + ",".join(EDIT_INPUT_KEYS)
    files = {name: {"fileName": file_name, "contentType": part_type, "size": len(content)}
             for name, file_name, part_type, content in parts if file_name is not None}
    return {"productType": product, "clientTaskId": values["clientTaskId"].decode("utf-8"), "parts": names,
            "input": task_input, "files": files}, None


def create_task(service, request):
    if not request.bearer_token():
        return unauthorized()
    form, problem = read_form(multipart_parts(request))
    if problem:
        return json_answer({"statusCode": 400, "message": problem}, 400)
    task_id = str(uuid.uuid4())
    with service.lock:
        plan = dict(service.state["task_plan"])
        bookkeeping(service)["tasks"][task_id] = {"plan": plan, "polls": 0, "form": form}
    return json_answer(task_record(service, task_id, plan["statuses"][0] if plan["statuses"] else "queued", plan))


def success_output(url, form):
    if form == "primaryAsset":
        return {"artifacts": [], "primaryAsset": {"url": url}, "assets": []}
    if form == "assets":
        return {"artifacts": [], "primaryAsset": None, "assets": [{"url": url}]}
    if form == "none":
        return {"artifacts": [], "primaryAsset": None, "assets": []}
    return {"artifacts": [{"kind": "image", "url": url}]}


def task_record(service, task_id, status, plan):
    record = {"id": task_id, "status": status, "output": None, "pollAfterMs": plan.get("pollAfterMs")}
    if status == "success":
        url = "%s/files/%s.png" % (service.base_url, task_id)
        record["output"] = success_output(url, plan.get("result", "artifacts"))
    elif status in ("failed", "canceled") and "errorMessage" in plan:
        record["errorMessage"] = plan["errorMessage"]
    return record


def poll_task(service, request):
    if not request.bearer_token():
        return unauthorized()
    task_id = request.path[len("/tasks/"):]
    with service.lock:
        task = bookkeeping(service)["tasks"].get(task_id)
        if task is None:
            return json_answer({"statusCode": 404, "message": "Task not found"}, 404)
        plan = task["plan"]
        step = task["polls"]
        task["polls"] += 1
    status = plan["statuses"][step] if step < len(plan["statuses"]) else plan["final"]
    return json_answer(task_record(service, task_id, status, plan))


def result_file(service, request):
    task_id = request.path[len("/files/"):-len(".png")]
    with service.lock:
        task = bookkeeping(service)["tasks"].get(task_id)
    if task is None:
        return json_answer({"statusCode": 404, "message": "File not found"}, 404)
    size = task["plan"].get("artifact", {"width": 3, "height": 2})
    return {"status": 200, "body_bytes": png_bytes(size["width"], size["height"]),
            "headers": {"Content-Type": "image/png"}}


def task_forms(service, request):
    with service.lock:
        return json_answer([task["form"] for task in bookkeeping(service)["tasks"].values()])


def register(service):
    service.route("POST", "/points/cloud-task/debit", debit)
    service.route("POST", "/points/cloud-task/refund", refund)
    service.route("POST", "/tasks/multipart", create_task)
    service.route("GET", "/tasks/*", poll_task)
    service.route("GET", "/files/*", result_file)
    service.control_route("GET", "task-forms", task_forms)
