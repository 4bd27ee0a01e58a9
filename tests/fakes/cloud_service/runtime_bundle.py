"""Runtime environment configuration and the runtime bundle download.

State sections:
  "runtime_configs": the JSON array answered by /products/runtime-env-configs, followed by one
                     global translate_app entry for each feature flag
  "feature_flags": {envKey: value}, the page's feature flags (TRANSLATE_SHOW_ENGINE_TAB_SWITCH,
                   TRANSLATE_SHOW_IMAGE_AI_EDIT), both on by default
  "bundle": {"path": file served at /runtime/bundle.7z, "omit_length": bool,
             "chunk_size": int, "chunk_delay_ms": int}
"""

from fake_http import json_answer

DEFAULT_STATE = {
    "runtime_configs": [],
    "feature_flags": {"TRANSLATE_SHOW_ENGINE_TAB_SWITCH": "true", "TRANSLATE_SHOW_IMAGE_AI_EDIT": "true"},
    "bundle": {"path": None, "omit_length": False, "chunk_size": 65536, "chunk_delay_ms": 0},
}


def runtime_configs(service, request):
    with service.lock:
        flags = [{"scopeType": "global", "scopeRef": "translate_app", "envKey": key, "valueTemplate": value, "enabled": True}
                 for key, value in service.state["feature_flags"].items()]
        return json_answer(service.state["runtime_configs"] + flags)


def bundle(service, request):
    with service.lock:
        settings = dict(service.state["bundle"])
    if not settings.get("path"):
        return json_answer({"statusCode": 404, "message": "no bundle"}, 404)
    return {"status": 200, "body_file": settings["path"], "omit_length": settings.get("omit_length", False),
            "chunk_size": settings.get("chunk_size"), "chunk_delay_ms": settings.get("chunk_delay_ms", 0),
            "headers": {"Content-Type": "application/x-7z-compressed"}}


def register(service):
    service.route("GET", "/products/runtime-env-configs", runtime_configs)
    service.route("GET", "/runtime/bundle.7z", bundle)
