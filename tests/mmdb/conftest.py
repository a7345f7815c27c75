"""What the export's tests share: the programs this build made, a folder
exported by dbconvert --mmdb, and the engine answering from the same files.

The build hands the programs over through the environment (CMakeLists.txt
here). The engine is the shared library through the Python package; each
folder's files are loaded into its slots one by one, as dbconvert loads
them, so that a slot without its file in the folder is emptied.
"""
import os
import subprocess
from pathlib import Path

import pytest

import tarnwell

# Each database file with the engine's slots it fills.
DATABASES = (
    ("MyIP.dbf", tarnwell.Database.MYIP_V4 | tarnwell.Database.MYIP_V6),
    ("QQWry.db", tarnwell.Database.QQWRY_DB),
    ("QQWry.dat", tarnwell.Database.QQWRY_DAT),
    ("Sixlode.db", tarnwell.Database.SIXLODE),
)


def given(name):
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} is not set: run these tests through ctest")
    return Path(value)


@pytest.fixture(scope="session")
def dbconvert():
    return given("TARNWELL_TEST_DBCONVERT")


@pytest.fixture(scope="session")
def engine():
    tarnwell.load(given("TARNWELL_TEST_LIBRARY"))
    return tarnwell


def answer_from(folder):
    """Points the engine at the databases of `folder`."""
    for name, mask in DATABASES:
        tarnwell.reload_file(folder / name, mask)


def export(dbconvert, folder, *arguments):
    """dbconvert --mmdb run in `folder`: its status, standard output and error."""
    run = subprocess.run([str(dbconvert), "--mmdb", *arguments], cwd=folder, capture_output=True, text=True,
                         timeout=120, check=False)
    return run.returncode, run.stdout, run.stderr
