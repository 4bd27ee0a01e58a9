"""The font table shared with the editor's tests: both sides class every text alike, pick the same
fonts and draw from the same files."""

import json
import os

import pytest

from conftest import REPO
from pipeline import fonts

with open(os.path.join(REPO, "tests", "shared", "editor-fonts.json"), encoding="utf-8") as _handle:
    TABLE = json.load(_handle)
STAGED = os.path.join(REPO, "frontend", "public", "fonts", "editor")


def test_the_catalogue_matches_the_editors():
    assert [(entry["id"], entry["family"], tuple(entry["weights"])) for entry in TABLE["catalogue"]] == fonts.CATALOGUE


def test_script_classes_are_tried_in_the_editors_order_with_its_fonts():
    assert [category for category, _ in fonts._SCRIPT_RANGES] == [row["category"] for row in TABLE["categories"]]
    for row in TABLE["categories"]:
        assert list(fonts.CATEGORY_FONTS[row["category"]]) == row["fonts"]
        assert fonts.CATEGORY_DEFAULT[row["category"]] == row["default"]
    assert fonts.LEGACY_FAMILIES == TABLE["legacyFamilies"]


@pytest.mark.parametrize("sample", TABLE["samples"], ids=lambda sample: sample["text"] or "empty")
def test_sample_texts_fall_in_the_editors_class(sample):
    assert fonts.detect_script_category(sample["text"]) == sample["category"]


@pytest.mark.parametrize("row", TABLE["languages"], ids=lambda row: row["code"] or "empty")
def test_languages_give_the_editors_class_and_default_font(row):
    assert fonts.category_for_language(row["code"]) == row["category"]
    assert fonts.default_font_for_language(row["code"]) == row["defaultFont"]


@pytest.mark.parametrize("row", TABLE["normalise"], ids=lambda row: f"{row['value']}-{row['text']}")
def test_stored_fonts_normalise_as_in_the_editor(row):
    language = row.get("targetLang") or row.get("uiLanguage") or "zh-CN"
    assert fonts.normalise_font_id(row["value"], language, row["text"]) == row["expected"]


@pytest.fixture
def staged_fonts(monkeypatch):
    if not os.path.isfile(os.path.join(STAGED, "faces.json")):
        pytest.skip("editor fonts are not staged (setup/prepare.sh stages them)")
    monkeypatch.setenv("QUORVIN_EDITOR_FONTS_DIR", STAGED)
    fonts.face_chain.cache_clear()
    yield
    fonts.face_chain.cache_clear()


# Samples marked "fallback" hold letters that no shipped file has (conjoining jamo, half-width kana).
@pytest.mark.parametrize("sample", [sample for sample in TABLE["samples"] if sample["category"] and not sample.get("fallback")],
                         ids=lambda sample: sample["text"])
@pytest.mark.parametrize("bold", [False, True], ids=["regular", "bold"])
def test_the_letters_of_each_class_are_drawn_from_its_editor_font(staged_fonts, sample, bold):
    font_id = fonts.CATEGORY_DEFAULT[sample["category"]]
    chain = fonts.face_chain(font_id, bold=bold)
    for char in sample["text"]:
        if fonts.detect_script_category(char) == sample["category"]:
            face = fonts.face_for(chain, char)
            assert face.has(char) and os.path.dirname(face.path) == STAGED, (char, face)


@pytest.mark.parametrize("entry", TABLE["catalogue"], ids=lambda entry: entry["id"])
def test_every_weight_of_every_font_has_its_files(staged_fonts, entry):
    for weight in entry["weights"]:
        faces = fonts.editor_faces(entry["id"], weight)
        assert faces and all(face.has("A") or face.ranges for face in faces)
        assert any(face.font(24).getlength("A") > 0 for face in faces)


def test_a_woff2_face_unpacked_once_draws_exactly_as_the_woff2_file(staged_fonts, monkeypatch, tmp_path):
    face = next(f for f in fonts.face_chain("alibaba-puhuiti", language="zh") if f.path.endswith("-regular.woff2"))
    fonts._truetype.cache_clear()
    packed = face.font(23)
    monkeypatch.setenv("QUORVIN_DATA_DIR", str(tmp_path))
    assert fonts.unpack_woff2([face.path, face.path]) == []
    fonts._truetype.cache_clear()
    unpacked = face.font(23)
    assert os.path.dirname(unpacked.path) == str(tmp_path / "cache" / "fonts")
    for text in ("你好，世界！", "MORNING, Ana?"):
        assert unpacked.getlength(text) == packed.getlength(text) and unpacked.getbbox(text) == packed.getbbox(text)
        assert bytes(unpacked.getmask(text)) == bytes(packed.getmask(text))
    fonts._truetype.cache_clear()


def test_a_face_that_cannot_be_unpacked_is_named_and_leaves_no_copy(staged_fonts, monkeypatch, tmp_path):
    broken = tmp_path / "broken.woff2"
    broken.write_bytes(b"wOF2" + b"\0" * 60)
    monkeypatch.setenv("QUORVIN_DATA_DIR", str(tmp_path))
    assert fonts.unpack_woff2([str(broken)]) == ["broken.woff2"]
    assert not (tmp_path / "cache" / "fonts").exists() or not any((tmp_path / "cache" / "fonts").iterdir())
