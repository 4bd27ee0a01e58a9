"""Runtime environment configuration and the runtime bundle download.

State sections:
  "runtime_configs": the JSON array answered by /products/runtime-env-configs, followed by one
                     global translate_app entry for each feature flag
  "feature_flags": {envKey: value}, the page's feature flags (TRANSLATE_SHOW_ENGINE_TAB_SWITCH,
                   TRANSLATE_SHOW_IMAGE_AI_EDIT), both on by default
  "bundle": {"path": file served at /runtime/bundle.7z, "omit_length": bool,
             "chunk_size": int, "chunk_delay_ms": int}
"""

from bundle_builder import build_runtime_bundle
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


def config_entry(key, value):
    return {"scopeType": "global", "scopeRef": "translate_runtime_bundle", "envKey": key,
            "valueTemplate": value, "enabled": True}


def publish(service, folder):
    """Builds a real bundle in folder and publishes its address and digest, as the real service does."""
    path, sha256 = build_runtime_bundle(folder)
    with service.lock:
        service.state["bundle"] = dict(service.state["bundle"], path=path)
        service.state["runtime_configs"] = [
            config_entry("TRANSLATE_RUNTIME_BUNDLE_DOWNLOAD_URL_LINUX_X64", service.base_url + "/runtime/bundle.7z"),
            config_entry("TRANSLATE_RUNTIME_BUNDLE_SHA256_LINUX_X64", sha256),
        ]
        # A reset returns to the published bundle, not to an empty service.
        service.initial_state["bundle"] = service.state["bundle"]
        service.initial_state["runtime_configs"] = service.state["runtime_configs"]


def register(service):
    service.route("GET", "/products/runtime-env-configs", runtime_configs)
    service.route("GET", "/runtime/bundle.7z", bundle)
