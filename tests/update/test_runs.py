"""Runs that meet: a second run while one holds the lock, and runs that find
nothing new or only look."""
from __future__ import annotations

import hashlib
import subprocess
import sys

from local_registry import SOURCE, UPDATER, leftovers, run, snapshot, write_settings

BUSY = 4


def test_a_second_run_is_refused_while_one_runs(tmp_path, state, registry):
    registry.routes["/@ip-location-db%2Fgeo-whois-asn-country"] = registry.stall()
    settings = write_settings(tmp_path, state, [registry.url])
    before = snapshot(state)
    first = subprocess.Popen([sys.executable, str(UPDATER), "--settings", str(settings)],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        # The first run holds the lock once it asks the registry.
        assert registry.asked.wait(60)
        second = run(settings)
        assert second.returncode == BUSY
        assert "another update is running" in second.stderr
        assert snapshot(state) == before
    finally:
        registry.release.set()
        _, errors = first.communicate(timeout=60)
    # Released with a 404, the first run fails on its own and changes nothing.
    assert first.returncode == 3, errors
    assert snapshot(state) == before and leftovers(state) == []


def test_the_same_versions_are_up_to_date_without_a_download(tmp_path, state, registry, releases):
    registry.serve(releases["shipped"])
    # A QQWry.dat named with the checksum of the one the edition has is not
    # fetched again either.
    shipped = hashlib.sha256((SOURCE / "data" / "qqwry.dat").read_bytes()).hexdigest()
    before = snapshot(state)
    result = run(write_settings(tmp_path, state, [registry.url],
                                qqwry=[{"url": registry.url + "/qqwry.dat", "sha256": shipped}]))
    assert result.returncode == 0, result.stderr
    assert "already up to date" in result.stdout
    assert not [path for path in registry.requests if path.startswith(("/archives/", "/qqwry"))]
    assert snapshot(state) == before and leftovers(state) == []


def test_a_dry_run_reports_and_replaces_nothing(tmp_path, state, registry, releases):
    registry.serve(releases["newer"])
    before = snapshot(state)
    result = run(write_settings(tmp_path, state, [registry.url]), "--dry-run")
    assert result.returncode == 0, result.stderr
    assert "IPv4: 1 ranges added, 1 removed, 1 changed" in result.stdout
    assert "dry run: nothing replaced" in result.stdout
    assert snapshot(state) == before and leftovers(state) == []


def test_rollback_without_a_previous_edition_changes_nothing(tmp_path, state):
    before = snapshot(state)
    result = run(write_settings(tmp_path, state, ["http://127.0.0.1:9"]), "rollback")
    assert result.returncode == 1
    assert "no previous edition" in result.stderr
    assert snapshot(state) == before and leftovers(state) == []
