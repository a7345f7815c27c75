"""The updater's tests: the registry of local_registry.py, a state folder
with a first edition made by the updater from the shipped version, and the
updater run as a process against them."""
from __future__ import annotations

import shutil

import pytest

import local_registry
from local_registry import Registry, run, write_settings


@pytest.fixture(scope="session")
def releases():
    return local_registry.releases()


@pytest.fixture
def registry():
    server = Registry()
    yield server
    server.close()


@pytest.fixture(scope="session")
def first_edition(tmp_path_factory, releases):
    """A state folder whose current edition the updater built from the
    shipped version; each test works on a copy."""
    folder = tmp_path_factory.mktemp("first")
    server = Registry()
    try:
        server.serve(releases["shipped"])
        result = run(write_settings(folder, folder / "state", [server.url]))
    finally:
        server.close()
    assert result.returncode == 0, result.stderr
    return folder / "state"


@pytest.fixture
def state(tmp_path, first_edition):
    copy = tmp_path / "state"
    shutil.copytree(first_edition, copy, symlinks=True)
    return copy
