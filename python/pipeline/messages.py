"""Texts the user reads (stage messages and errors), in the interface language."""

import os

_TEXTS = {
    "ocr": ("正在识别文字", "Recognising text"),
    "ocr_done": ("识别到 {count} 处文字", "Found {count} text blocks"),
    "mask": ("正在生成文字遮罩", "Masking the text"),
    "inpaint": ("正在擦除原文", "Removing the original text"),
    "inpaint_done": ("原文已擦除", "Original text removed"),
    "translate": ("正在翻译", "Translating"),
    "translate_done": ("已使用 {service} 翻译 {count} 处文字", "Translated {count} text blocks with {service}"),
    "layout": ("正在排版译文", "Laying out the translation"),
    "layout_done": ("排版完成", "Layout finished"),
    "no_translator": ("未配置翻译服务：文本框中保留了识别出的原文，请在编辑器中手动翻译",
                      "No translator is configured: the text boxes keep the recognised text for you to translate by hand"),
    "same_language": ("源语言与目标语言相同，保留原文", "Source and target languages are the same; the text is kept"),
    "no_text": ("未识别到文字", "No text was found"),
    "source_missing": ("找不到源图片，请重新创建任务", "The source image is missing; create the task again"),
    "source_unreadable": ("无法读取源图片：{detail}", "Cannot read the source image: {detail}"),
    "deepl_key": ("DeepL 拒绝了 API 密钥，请在设置中检查密钥以及免费版/专业版的选择",
                  "DeepL rejected the API key; check the key and the free/pro choice in the settings"),
    "deepl_quota": ("DeepL 额度已用完，请稍后再试或更换密钥", "The DeepL quota is used up; try later or use another key"),
    "google_key": ("Google 翻译拒绝了 API 密钥，请在设置中检查密钥", "Google Translate rejected the API key; check it in the settings"),
    "google_disabled": ("该 Google API 密钥未启用 Cloud Translation API", "The Cloud Translation API is not enabled for this Google key"),
    "google_quota": ("Google 翻译额度已用完，请稍后再试", "The Google Translate quota is used up; try later"),
    "busy": ("{service} 请求过于频繁，请稍后再试", "{service} is receiving too many requests; try again later"),
    "unavailable": ("{service} 服务暂时不可用（HTTP {status}），请稍后再试",
                    "{service} is unavailable (HTTP {status}); try again later"),
    "rejected": ("{service} 拒绝了请求（HTTP {status}）：{detail}", "{service} rejected the request (HTTP {status}): {detail}"),
    "network": ("无法连接 {service}，请检查网络连接", "Cannot reach {service}; check the network connection"),
    "timeout": ("{service} 响应超时，请检查网络后重试", "{service} did not answer in time; check the network and try again"),
    "bad_answer": ("{service} 返回了无法识别的结果", "{service} sent an answer that cannot be read"),
    "unsupported": ("{service} 不支持目标语言 {language}", "{service} does not support the target language {language}"),
    "internal": ("处理失败：{detail}", "Processing failed: {detail}"),
}


def _chinese():
    return os.environ.get("QUORVIN_UI_LANGUAGE", "zh-CN").strip().lower().startswith("zh")


def text(key, **values):
    chinese, english = _TEXTS[key]
    return (chinese if _chinese() else english).format(**values)
