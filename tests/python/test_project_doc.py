"""The project document examples shared with the editor's tests: both sides read and write one format."""

import json
import math
import os

import pytest

from conftest import REPO
from pipeline import project_doc

EXAMPLES = os.path.join(REPO, "tests", "shared", "project-documents")
STORED = sorted(name for name in os.listdir(EXAMPLES) if name.endswith(".json") and not name.endswith(".written.json"))
INVALID = sorted(os.listdir(os.path.join(EXAMPLES, "invalid")))


def _text(*parts):
    with open(os.path.join(EXAMPLES, *parts), encoding="utf-8", newline="") as handle:
        return handle.read()


@pytest.mark.parametrize("name", STORED)
def test_examples_are_written_back_in_the_editor_form(name):
    stored = _text(name)
    written_name = name[:-len(".json")] + ".written.json"
    expected = _text(written_name) if os.path.exists(os.path.join(EXAMPLES, written_name)) else stored
    written = project_doc.write(project_doc.read(stored))
    assert written == expected
    assert project_doc.write(project_doc.read(written)) == written
    # Numbers compare as the editor holds them: every number a double, one past the range is null.
    assert _as_editor_holds(written)["canvas"] == _as_editor_holds(stored)["canvas"]


def _as_editor_holds(text):
    def number(literal):
        value = float(literal)
        return value if math.isfinite(value) else None
    return json.loads(text, parse_int=number, parse_float=number)


def test_nesting_too_deep_to_read_is_refused_not_a_crash():
    with pytest.raises(project_doc.DocumentError):
        project_doc.read('{"canvas": {"children": ' + "[" * 100000 + "]" * 100000 + "}}")


@pytest.mark.parametrize("name", INVALID)
def test_documents_the_editor_would_not_open_are_refused(name):
    with pytest.raises(project_doc.DocumentError):
        project_doc.read(_text("invalid", name))


def test_the_pipeline_writes_the_editor_form():
    stored = _text("pipeline-local.json")
    page = json.loads(stored)["canvas"]
    document = project_doc.build("menu.jpg", page["children"][0]["url"], 640, 480, "kor", page["children"][1:])
    assert project_doc.write(document) == stored


@pytest.mark.parametrize("value,text", [
    (0.1, "0.1"), (-0.0, "0"), (100.0, "100"), (1e21, "1e+21"), (123456789012345680000.0, "123456789012345680000"),
    (1e-6, "0.000001"), (1e-7, "1e-7"), (-2.5e-10, "-2.5e-10"), (1.2345e25, "1.2345e+25"), (2 ** 60, "1152921504606847000"),
    (float("nan"), "null"), (12, "12"),
])
def test_numbers_are_spelt_as_the_editor_spells_them(value, text):
    assert project_doc._dumps(value, "") == text
