import os
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
PYTHON_DIR = os.path.join(REPO, "python")
SCRIPTS = os.path.join(PYTHON_DIR, "scripts")
PYTHON = "/usr/bin/python3"
sys.path[:0] = [PYTHON_DIR, HERE]

# Variables of the application that must not leak from the machine into a test.
APP_VARIABLES = ("QUORVIN_DEEPL_ENABLED", "QUORVIN_DEEPL_MODE", "QUORVIN_DEEPL_API_KEY", "QUORVIN_DEEPL_API_URL",
                 "QUORVIN_GOOGLE_TRANSLATE_ENABLED", "QUORVIN_GOOGLE_TRANSLATE_API_KEY",
                 "QUORVIN_GOOGLE_TRANSLATE_API_URL", "QUORVIN_OCR_SERVICE_URL", "QUORVIN_INPAINT_SERVICE_URL",
                 "QUORVIN_SERVICE_TOKEN", "QUORVIN_EDITOR_FONTS_DIR", "QUORVIN_MODELS_DIR", "LAMA_MODEL",
                 "QUORVIN_DATA_DIR", "QUORVIN_INPAINT_MODEL", "QUORVIN_OCR_PORT", "QUORVIN_INPAINT_PORT")


@pytest.fixture(autouse=True)
def clean_environment(monkeypatch, tmp_path_factory):
    for name in APP_VARIABLES:
        monkeypatch.delenv(name, raising=False)
    monkeypatch.setenv("QUORVIN_UI_LANGUAGE", "en")
    monkeypatch.setenv("QUORVIN_MODELS_DIR", str(tmp_path_factory.mktemp("no-models")))


@pytest.fixture(scope="session")
def recogniser():
    from pipeline.recognition import Recogniser

    return Recogniser()


def script_env(**values):
    """The environment of a spawned script: this test's environment plus the given variables."""
    env = {k: v for k, v in os.environ.items() if k not in APP_VARIABLES}
    env["PYTHONPATH"] = PYTHON_DIR
    env.update({k: str(v) for k, v in values.items()})
    return env


def script(name):
    return os.path.join(SCRIPTS, name)
