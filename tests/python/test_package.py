"""The package as pip builds and installs it."""
import os
import re
import shutil
import subprocess
import sys

import pytest

TIMEOUT = 300


def test_the_version_is_the_projects(built):
    top = (built["source"] / "CMakeLists.txt").read_text(encoding="utf-8")
    package = (built["source"] / "python" / "pyproject.toml").read_text(encoding="utf-8")
    project_version = re.search(r"project\(Tarnwell VERSION (\S+)", top).group(1)
    assert re.search(r'^version = "(.*)"$', package, re.M).group(1) == project_version


def test_the_package_answers_through_the_compiled_module_where_built():
    import tarnwell
    from tarnwell import _native
    if os.environ.get("TARNWELL_TEST_DIRECT") != "1":
        pytest.skip("this build has no compiled module")
    assert _native.direct is not None
    assert (tarnwell.lookup, tarnwell.lookup_many) == (_native.direct.lookup, _native.direct.lookup_many)


def test_pip_installs_it_without_the_network(built, shipped_library, tmp_path):
    # A copy of the sources: a build leaves its work folders beside them.
    # tarnwell._fields is built from the fields module beside the package.
    sources = tmp_path / "python"
    for folder in ("python", "fields", "converter/lists", "engine/include", "engine/embedding"):
        shutil.copytree(built["source"] / folder, tmp_path / folder,
                        ignore=shutil.ignore_patterns("__pycache__", "build", "*.egg-info"))
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--without-pip", "--system-site-packages", str(venv)],
                   check=True, timeout=TIMEOUT)
    python = venv / "bin" / "python"
    env = {key: value for key, value in os.environ.items() if key != "PYTHONPATH"}
    install = subprocess.run(
        [str(python), "-m", "pip", "install", "--no-build-isolation", "--no-index", "--no-deps",
         "--disable-pip-version-check", str(sources)],
        capture_output=True, text=True, timeout=TIMEOUT, env=env, cwd=tmp_path)
    assert install.returncode == 0, install.stdout + install.stderr
    check = subprocess.run(
        [str(python), "-c", "import tarnwell; print(tarnwell.__file__); print(tarnwell._native.direct.__file__); "
         "print(tarnwell._native.fields.__file__); print(tarnwell.lookup is tarnwell._native.direct.lookup); "
         "print(*tarnwell.lookup('255.255.255.254')); print(tarnwell.lookup('218.2.2.2').city)"],
        capture_output=True, text=True, encoding="utf-8", timeout=TIMEOUT, cwd=tmp_path,
        env={**env, "TARNWELL_LIBRARY": str(shipped_library), "PYTHONIOENCODING": "utf-8"})
    assert check.returncode == 0, check.stderr
    location, compiled, fields, used, answer, city = check.stdout.splitlines()
    assert location.startswith(str(venv))
    # The compiled modules are built and installed with it, and are what answers.
    for module in (compiled, fields):
        assert module.startswith(str(venv)) and module.endswith(".so"), module
    assert used == "True"
    assert answer == "纯真网络 2024年01月17日IP数据"
    assert city == "南京市"
    assert (venv / "bin" / "tarnwell").exists()


SUBINTERPRETER = """
import _xxsubinterpreters as interpreters
import ipaddress, pickle, sys
import tarnwell

address = ipaddress.ip_address("8.8.8.8")
before = tarnwell.lookup(address)
sub = interpreters.create()
interpreters.run_string(sub, "import ipaddress, tarnwell\\n"
                             "assert tarnwell.lookup(ipaddress.ip_address('8.8.8.8')).country\\n"
                             "assert tarnwell.lookup_many(['8.8.8.8', '::1'])[1].country")
interpreters.destroy(sub)
after = tarnwell.lookup(address)
many = tarnwell.lookup_many([address, "8.8.8.8"])
assert isinstance(after, tarnwell.Location) and after == before, after
assert all(isinstance(m, tarnwell.Location) and m == before for m in many), many
assert pickle.loads(pickle.dumps(after)) == before
print(before.country)
"""


def test_a_subinterpreter_leaves_the_main_interpreter_working(shipped_library):
    # A process of its own: a module that shares its state across
    # interpreters may take the whole interpreter down with it.
    run = subprocess.run([sys.executable, "-c", SUBINTERPRETER], capture_output=True, text=True, timeout=TIMEOUT,
                         env={**os.environ, "TARNWELL_LIBRARY": str(shipped_library)})
    assert run.returncode == 0, run.stderr
    assert run.stdout.startswith("美国")
