"""The product catalogue: the cloud products' form fields and their points prices.

State section "catalog": the catalogue answered by /products/catalog. Its option labels of the
languages follow the x-locale header (Chinese for zh-*, English names otherwise); "{lang}" in a label
is replaced by them. The debit charges the catalogue's price of the product and model (price_of).
"""

import copy

from fake_http import json_answer

MODELS = [
    {"label": "Nano Banana 2", "value": "gemini-3.1-flash-image-preview"},
    {"label": "豆包 Seedream 5.0-lite", "value": "doubao-seedream-5.0-lite"},
    {"label": "GPT Image 2", "value": "gpt-image-2"},
]

LANGUAGES = {
    "auto": "自动检测", "Simplified Chinese": "简体中文", "Traditional Chinese": "繁体中文", "English": "英语",
    "Japanese": "日语", "Korean": "韩语", "French": "法语", "German": "德语",
}

DEFAULT_STATE = {
    "catalog": {
        "products": [
            {"productType": "cloud.image_translate", "form": {"fields": [
                {"key": "model_key", "options": MODELS, "default": "doubao-seedream-5.0-lite"},
                {"key": "source_lang", "options": [{"label": "{lang}", "value": v} for v in LANGUAGES], "default": "auto"},
                {"key": "target_lang", "options": [{"label": "{lang}", "value": v} for v in LANGUAGES if v != "auto"],
                 "default": "English"},
                {"key": "ignore_product", "default": True},
            ]}},
            {"productType": "cloud.image_free_edit", "form": {"fields": [
                {"key": "model_key", "options": MODELS, "default": "doubao-seedream-5.0-lite"},
            ]}},
        ],
        "pointsRules": [
            {"productType": "cloud.image_translate", "modelKey": "doubao-seedream-5.0-lite", "pointsCost": 2},
            {"productType": "cloud.image_translate", "modelKey": "gemini-3.1-flash-image-preview", "pointsCost": 3},
            {"productType": "cloud.image_translate", "modelKey": "gpt-image-2", "pointsCost": 5},
            {"productType": "cloud.image_free_edit", "modelKey": "", "pointsCost": 4},
            {"productType": "cloud.image_free_edit", "modelKey": "gpt-image-2", "pointsCost": 6},
        ],
    },
}


def localise(catalog, locale):
    chinese = locale.lower().startswith("zh")
    result = copy.deepcopy(catalog)
    for product in result.get("products", []):
        for field in (product.get("form") or {}).get("fields", []):
            for option in field.get("options", []):
                if option.get("label") == "{lang}":
                    option["label"] = LANGUAGES.get(option["value"], option["value"]) if chinese else option["value"]
    return result


def price_of(service, product_type, model_key):
    """The catalogue's price of one image, as the page computes it; None without a rule. Lock held."""
    rules = [rule for rule in service.state["catalog"].get("pointsRules", []) if rule.get("productType") == product_type]
    key = (model_key or "").strip()
    rule = next((r for r in rules if r.get("modelKey") == key), None) or next((r for r in rules if not r.get("modelKey")), None)
    if rule is None:
        return None
    return max(0, int(float(rule["pointsCost"]) + 0.5))


def catalog(service, request):
    with service.lock:
        return json_answer(localise(service.state["catalog"], request.header("x-locale") or "en"))


def register(service):
    service.route("GET", "/products/catalog", catalog)
