"""The registries' statistics files as the source tried when no npm
registry answers: their .md5 read as the registries write it, and whole
updates from them (their failures are cases of test_failures.py)."""
from __future__ import annotations

import json

import pytest

from local_registry import (NEWER, PACKAGES, STATISTICS_DATE, leftovers, module_folder, quillet, run, snapshot,
                            statistics_files, write_settings)
from tarnwell_update import lists
from tarnwell_update.fetch import FetchError
from tarnwell_update.statistics_source import published_md5

DIGEST = "0123456789abcdef0123456789ABCDEF"


@pytest.mark.parametrize("text", [f"MD5 (delegated-apnic-extended-latest) = {DIGEST}\n",
                                  f"{DIGEST}  delegated-ripencc-extended-latest\n", f"{DIGEST}\n"])
def test_the_published_md5_is_read_as_the_registries_write_it(text):
    assert published_md5(text, "x.md5") == DIGEST.lower()


@pytest.mark.parametrize("text", ["", "<html>not found</html>", DIGEST[:31], f"MD5 (f) = {DIGEST}0"])
def test_a_text_without_one_md5_is_refused(text):
    with pytest.raises(FetchError, match="not an md5 digest"):
        published_md5(text, "x.md5")


def test_an_update_from_statistics_files_alone(tmp_path, state, registry, releases):
    # No npm route: every package document is a 404.
    urls = registry.serve_statistics(statistics_files())
    settings = write_settings(tmp_path, state, [registry.url], statistics=urls)
    module = module_folder(tmp_path, state)
    assert quillet(module, "2a01:e00::1").startswith("法国")
    assert quillet(module, "36.4.0.1").startswith("安徽省")
    before = json.loads((state / "current" / "edition.json").read_text())["name"]

    result = run(settings)
    assert result.returncode == 0, result.stderr
    shipped = "2.3.2026061719"
    assert (f"To:   @ip-location-db/asn {shipped}, @ip-location-db/asn-country {shipped}, "
            f"registries {STATISTICS_DATE}\n") in result.stdout
    assert "AS lists: kept" in result.stdout
    # The blocks the files move, counted as the report counts npm's ranges:
    # the same start and end, another country.
    by_country = json.loads((state / "current" / "report.json").read_text())["by_country"]
    assert [by_country[code].get("changed") for code in ("FR", "IT", "CN", "KR")] == [1, 1, 1, 1]
    assert quillet(module, "2a01:e00::1").startswith("意大利")
    assert quillet(module, "36.4.0.1").startswith("韩国")
    new, old = (lists.read_index(state / link / "inputs") for link in ("current", "previous"))
    assert {e.file: e.version for e in new if e.package == lists.STATISTICS} == {
        "geo-whois-asn-country-ipv4.csv": STATISTICS_DATE, "geo-whois-asn-country-ipv6.csv": STATISTICS_DATE}
    assert [e for e in new if e.package != lists.STATISTICS] == [e for e in old if "geo-whois" not in e.file]
    status = json.loads(run(settings, "status", "--json").stdout)
    assert f"registries {STATISTICS_DATE}" in status["current"]["lists"]
    assert status["previous"]["name"] == before

    # The same files again change nothing.
    unchanged = snapshot(state)
    again = run(settings)
    assert again.returncode == 0 and "already up to date" in again.stdout
    assert snapshot(state) == unchanged and leftovers(state) == []

    # Once npm answers again, its packages replace the statistics' lists.
    registry.serve(releases["newer"])
    assert run(settings).returncode == 0
    assert {e.package: e.version for e in lists.read_index(state / "current" / "inputs")} == {
        package: NEWER for package in PACKAGES}
