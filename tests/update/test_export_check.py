"""The check of the new Tarnwell.mmdb with each reader it may use: it passes
an export that answers as the engine does, refuses one that does not open or
disagrees, says when no reader is installed, and a refused export leaves the
data folder as it was."""
from __future__ import annotations

import os
import shutil
from pathlib import Path

import pytest

from local_registry import SOURCE, leftovers, run, snapshot, write_settings
from tarnwell_update import UpdateError, check, export_check

QUILLET = Path(os.environ["TARNWELL_TEST_QUILLET"])
READERS = [
    export_check.read_with_maxminddb,
    pytest.param(export_check.read_with_mmdblookup,
                 marks=pytest.mark.skipif(not shutil.which("mmdblookup"), reason="mmdblookup is not installed")),
]


def _copy(edition: Path, folder: Path) -> Path:
    folder.mkdir()
    for name in (*check.DATABASES, export_check.EXPORT):
        os.link(edition / name, folder / name)
    return folder


@pytest.mark.parametrize("read", READERS)
def test_an_export_that_answers_as_the_engine_passes(tmp_path, first_edition, read, monkeypatch):
    monkeypatch.setattr(export_check, "reader", lambda: read)
    edition = _copy(first_edition / "current", tmp_path / "edition")
    assert check.check(edition, QUILLET, tmp_path / "work", []) is None


@pytest.mark.parametrize("read", READERS)
@pytest.mark.parametrize("addresses, answers, message", [
    (["8.8.8.8"], ["法国 "], "8.8.8.8 answers '美国"),
    (["4000::1"], ["美国 "], "4000::1 answers None"),  # an address the export holds no record for
])
def test_an_export_that_disagrees_is_refused(first_edition, read, monkeypatch, addresses, answers, message):
    monkeypatch.setattr(export_check, "reader", lambda: read)
    with pytest.raises(UpdateError, match="disagrees with the new databases") as refused:
        export_check.check_export(first_edition / "current", addresses, answers)
    assert message in str(refused.value)


@pytest.mark.parametrize("read", READERS)
def test_an_export_that_does_not_open_is_refused(tmp_path, first_edition, read, monkeypatch):
    monkeypatch.setattr(export_check, "reader", lambda: read)
    edition = _copy(first_edition / "current", tmp_path / "edition")
    export = edition / export_check.EXPORT
    head = export.read_bytes()[:4096]
    export.unlink()  # a link to the first edition's, which stays whole
    export.write_bytes(head)
    with pytest.raises(UpdateError, match="the new Tarnwell.mmdb does not open"):
        check.check(edition, QUILLET, tmp_path / "work", [])


def test_without_a_reader_the_export_is_named_unchecked(first_edition, monkeypatch):
    monkeypatch.setattr(export_check, "reader", lambda: None)
    note = export_check.check_export(first_edition / "current", ["8.8.8.8"], ["法国 "])
    assert note is not None and "Tarnwell.mmdb is not checked" in note


def test_an_update_whose_export_fails_changes_nothing(tmp_path, state, registry, releases):
    registry.serve(releases["newer"])
    scripts = tmp_path / "scripts"
    shutil.copytree(SOURCE / "scripts", scripts)
    with open(scripts / "build-databases.sh", "a", encoding="utf-8") as script:
        script.write('head -c 4096 "$folder/Tarnwell.mmdb" >"$folder/short"\n'
                     'mv "$folder/short" "$folder/Tarnwell.mmdb"\n')
    before = snapshot(state)
    result = run(write_settings(tmp_path, state, [registry.url], scripts=str(scripts)))
    assert result.returncode == 1, result.stderr
    assert "the new Tarnwell.mmdb does not open" in result.stderr
    assert snapshot(state) == before and leftovers(state) == []
