"""Builds the Python runtime bundle the development cloud publishes: a virtual environment of Debian's
/usr/bin/python3 that sees the system's site packages (which hold everything the Python side needs),
with a copied interpreter, packed with 7zz in the layout the installer expects
(envs/quorvin-translate/...)."""

import hashlib
import os
import subprocess

ENV_NAME = "quorvin-translate"


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as file:
        for block in iter(lambda: file.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def build_runtime_bundle(folder):
    """Writes <folder>/runtime-bundle.7z and answers (path, sha256)."""
    stage = os.path.join(folder, "runtime-stage")
    env = os.path.join(stage, "envs", ENV_NAME)
    subprocess.run(["/usr/bin/python3", "-m", "venv", "--copies", "--system-site-packages", "--without-pip", env],
                   check=True)
    archive = os.path.join(folder, "runtime-bundle.7z")
    if os.path.exists(archive):
        os.remove(archive)
    subprocess.run(["7zz", "a", "-t7z", "-bd", "-mx=1", archive, "envs"], cwd=stage, check=True,
                   stdout=subprocess.DEVNULL)
    return archive, sha256_of(archive)
