"""Language codes of the task (the new-task view's short codes) and what each engine calls them."""

# Aliases that other parts of the application (and people) write for the same languages.
_ALIASES = {
    "zh-cn": "zh", "zh-hans": "zh", "zh_cn": "zh", "chs": "zh",
    "zh-tw": "cht", "zh-hk": "cht", "zh-hant": "cht", "zh_tw": "cht",
    "ja": "jp", "jpn": "jp", "ko": "kor", "kr": "kor", "ar": "ara", "es": "spa", "fr": "fra",
    "vi": "vie", "ms": "may", "tl": "fil", "en-us": "en", "en-gb": "en", "pt-br": "pt", "pt-pt": "pt",
}


def normalise(code):
    code = (code or "").strip().lower()
    return _ALIASES.get(code, code)


# Recognition models: horizontal model, vertical model (None when text is never vertical).
_TESSERACT = {
    "zh": ("chi_sim", "chi_sim_vert"),
    "cht": ("chi_tra", "chi_tra_vert"),
    "jp": ("jpn", "jpn_vert"),
    "kor": ("kor", "kor_vert"),
    "en": ("eng", None),
    "ara": ("ara", None),
    "spa": ("spa", None),
    "pt": ("por", None),
    "fra": ("fra", None),
    "de": ("deu", None),
    "it": ("ita", None),
    "vie": ("vie", None),
    "id": ("ind", None),
    "may": ("msa", None),
}

def tesseract_models(code):
    """(horizontal model, vertical model or None) for a source language; English when unknown."""
    return _TESSERACT.get(normalise(code), ("eng", None))


def written_without_spaces(code):
    return normalise(code) in ("zh", "cht", "jp")


# DeepL: (source code or None when DeepL cannot be told the source, target code or None when unsupported).
_DEEPL = {
    "zh": ("ZH", "ZH-HANS"), "cht": ("ZH", "ZH-HANT"), "en": ("EN", "EN-US"), "jp": ("JA", "JA"),
    "kor": ("KO", "KO"), "ara": ("AR", "AR"), "ru": ("RU", "RU"), "spa": ("ES", "ES"), "pt": ("PT", "PT-BR"),
    "fra": ("FR", "FR"), "de": ("DE", "DE"), "it": ("IT", "IT"), "id": ("ID", "ID"),
    "th": ("TH", "TH"), "vie": ("VI", "VI"),
}


def deepl_source(code):
    return _DEEPL.get(normalise(code), (None, None))[0]


def deepl_target(code):
    return _DEEPL.get(normalise(code), (None, None))[1]


_GOOGLE = {
    "zh": "zh-CN", "cht": "zh-TW", "en": "en", "jp": "ja", "kor": "ko", "ara": "ar", "ru": "ru", "spa": "es",
    "pt": "pt", "fra": "fr", "de": "de", "it": "it", "th": "th", "vie": "vi", "id": "id", "may": "ms",
    "fil": "tl", "hi": "hi",
}


def google_code(code):
    return _GOOGLE.get(normalise(code))
