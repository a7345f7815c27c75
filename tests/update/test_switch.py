"""A whole update, with the site reading the data folder throughout, and
the roll-back after it; the programs reading it through links."""
from __future__ import annotations

import json
import os
import signal
import subprocess
import threading
import time
import urllib.request
from pathlib import Path

import pytest

from local_registry import NEWER, SHIPPED, leftovers, module_folder, quillet, run, snapshot, write_settings

SITE = os.environ.get("TARNWELL_TEST_SITE")
MOVED = "2a01:e00::1"  # in the French network the newer version moves to Italy


class Site:
    """tarnwell-site reading the state folder's current edition, its pid in a
    pid file as the updater expects."""

    def __init__(self, folder: Path, data: Path) -> None:
        self.process = subprocess.Popen(
            [SITE, "--data", str(data), "--corrections", str(folder / "corrections.sqlite"),
             "--listen", "127.0.0.1:0"], stderr=subprocess.PIPE, text=True)
        line = ""
        while "listening on " not in line:
            line = self.process.stderr.readline()
            assert line, "the site did not start"
        self.url = line.split("listening on ")[1].strip()
        threading.Thread(target=lambda: self.process.stderr.read(), daemon=True).start()
        self.pid_file = folder / "site.pid"
        self.pid_file.write_text(f"{self.process.pid}\n")

    def country(self, address: str) -> str:
        with urllib.request.urlopen(f"{self.url}json?ip={address}", timeout=10) as answer:
            return json.load(answer)["country"]

    def stop(self) -> None:
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(timeout=10)


def _wait_for(site: Site, address: str, country: str) -> None:
    for _ in range(100):
        if site.country(address) == country:
            return
        time.sleep(0.1)
    assert site.country(address) == country


@pytest.mark.skipif(not SITE, reason="the lookup site is not built")
def test_update_switches_whole_editions_and_rolls_back(tmp_path, state, registry, releases):
    registry.serve(releases["newer"])
    # The first registry answers nothing; the second is tried in turn.
    site = Site(tmp_path, state / "current")
    try:
        settings = write_settings(tmp_path, state, [registry.url + "/gone", registry.url],
                                  site={"pid_file": str(site.pid_file)})
        first = os.readlink(state / "current")
        assert site.country(MOVED) == "法国"

        failures, answered = [], [0]
        stop = threading.Event()

        def ask() -> None:
            while not stop.is_set():
                try:
                    site.country("8.8.8.8")
                    answered[0] += 1
                except OSError as error:
                    failures.append(error)

        asker = threading.Thread(target=ask)
        asker.start()
        result = run(settings)
        _wait_for(site, MOVED, "意大利")
        stop.set()
        asker.join()
        assert result.returncode == 0, result.stderr
        assert failures == [] and answered[0] > 0

        current = os.readlink(state / "current")
        assert current != first and os.readlink(state / "previous") == first
        edition = state / current
        assert sorted(p.name for p in edition.iterdir()) == [
            "QQWry.db", "Sixlode.db", "Tarnwell.mmdb", "edition.json", "inputs", "qqwry.dat", "report.json",
            "report.txt"]
        assert f"@ip-location-db/asn {NEWER}" in (edition / "inputs" / "range-lists.txt").read_text()
        assert leftovers(state) == []

        report = json.loads((edition / "report.json").read_text())
        ipv4, ipv6 = report["families"]["IPv4"], report["families"]["IPv6"]
        assert (ipv4["added"], ipv4["removed"], ipv4["changed"]) == (1, 1, 1)
        assert (ipv6["added"], ipv6["removed"], ipv6["changed"]) == (0, 0, 1)
        # 36.4.0.0/14 changed country, and the half of 1.0.4.0/22 that no
        # range names any more lost its.
        assert ipv4["addresses_changed"] == (1 << 18) + 512
        assert ipv4["largest"][:2] == [
            {"start": "36.4.0.0", "end": "36.7.255.255", "addresses": 1 << 18, "from": "CN", "to": "KR"},
            {"start": "1.0.6.0", "end": "1.0.7.255", "addresses": 512, "from": "AU", "to": None}]
        assert ipv6["addresses_changed"] == 1 << 100 and ipv6["largest"][0]["to"] == "IT"
        assert report["by_country"] == {"AU": {"added": 1, "removed": 1}, "CN": {"changed": 1},
                                        "FR": {"changed": 1}, "IT": {"changed": 1}, "KR": {"changed": 1}}
        assert report["china_by_operator"] == {"AS4134 Chinanet": {"changed": 1}}
        assert "36.4.0.0 - 36.7.255.255 (262144 addresses): CN -> KR" in result.stdout

        updated = snapshot(state)
        back = run(settings, "rollback")
        assert back.returncode == 0, back.stderr
        assert os.readlink(state / "current") == first and os.readlink(state / "previous") == current
        _wait_for(site, MOVED, "法国")
        # Rolling back moves links only: both editions stay as they were.
        assert {k: v for k, v in snapshot(state).items() if not k.startswith(("current", "previous"))} == \
            {k: v for k, v in updated.items() if not k.startswith(("current", "previous"))}

        status = run(settings, "status", "--json")
        rows = json.loads(status.stdout)
        assert rows["current"]["folder"].endswith(first) and SHIPPED in rows["current"]["lists"]
        assert NEWER in rows["previous"]["lists"]
    finally:
        site.stop()


def _exported(module: Path, address: str) -> str:
    import maxminddb

    with maxminddb.open_database(str(module / "Tarnwell.mmdb")) as database:
        texts = database.get(address)["tarnwell"]
    return f"{texts['country']} {texts['local']}"


def test_programs_read_the_current_edition_through_links_in_their_folder(tmp_path, state, registry, releases):
    """The installed layout: the engine's folder holds a link for each file of
    an edition, into `current`, so a switch or a roll-back reaches every
    program at its next load."""
    registry.serve(releases["newer"])
    module = module_folder(tmp_path, state)
    settings = write_settings(tmp_path, state, [registry.url])
    old = quillet(module, MOVED)
    assert old.startswith("法国") and _exported(module, MOVED) == old

    assert run(settings).returncode == 0
    new = quillet(module, MOVED)
    assert new.startswith("意大利") and _exported(module, MOVED) == new

    assert run(settings, "rollback").returncode == 0
    assert quillet(module, MOVED) == old and _exported(module, MOVED) == old
