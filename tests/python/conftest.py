"""Fixtures shared by the Python package's tests.

The build hands over what the tests need through the environment (see
CMakeLists.txt here): the library, the console tool, the shipped QQWry.dat
and the public header. A copy of the library is loaded from a folder of its
own, since the library reads the databases of its own folder.
"""
import os
import shutil
from pathlib import Path

import pytest

import tarnwell


def _given(name):
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} is not set: run these tests through ctest")
    return Path(value)


@pytest.fixture(scope="session")
def built():
    return {
        "library": _given("TARNWELL_TEST_LIBRARY"),
        "quillet": _given("TARNWELL_TEST_QUILLET"),
        "qqwry_dat": _given("TARNWELL_TEST_QQWRY_DAT"),
        "header": _given("TARNWELL_TEST_HEADER"),
        "source": _given("TARNWELL_TEST_SOURCE"),
    }


def library_folder(root, built, *databases):
    root.mkdir()
    library = root / "libTarnwell.so.1"
    shutil.copyfile(built["library"], library)
    for database in databases:
        shutil.copyfile(database, root / database.name)
    return library


@pytest.fixture(scope="session")
def shipped_library(tmp_path_factory, built):
    """A library beside the shipped QQWry.dat."""
    return library_folder(tmp_path_factory.mktemp("shipped") / "lib", built, built["qqwry_dat"])


@pytest.fixture(scope="session")
def bare_library(tmp_path_factory, built):
    """A library with no database beside it."""
    return library_folder(tmp_path_factory.mktemp("bare") / "lib", built)


@pytest.fixture
def shipped(shipped_library):
    tarnwell.load(shipped_library)
    tarnwell.reload()
    return shipped_library


@pytest.fixture
def bare(bare_library):
    tarnwell.load(bare_library)
    tarnwell.reload()
    return bare_library


def _ways():
    """The two ways the package calls the library: the compiled module where
    this build made it, and ctypes."""
    import tarnwell._lookup
    from tarnwell import _native
    return {"direct": _native.direct, "ctypes": tarnwell._lookup}


@pytest.fixture(params=["direct", "ctypes"])
def way(request):
    """lookup and lookup_many of one way; each test that takes it runs through both."""
    module = _ways()[request.param]
    if module is None:
        if os.environ.get("TARNWELL_TEST_DIRECT") == "1":
            pytest.fail("the build made tarnwell._direct, but the package does not import it")
        pytest.skip("tarnwell._direct is not built")
    return module
