"""Every way an update can fail leaves the data folder exactly as it was
and says why, with the status that tells a refusing source from a failed
rebuild."""
from __future__ import annotations

import errno

import pytest

from local_registry import (STATISTICS, body, cut_short, leftovers, redirect, run, snapshot, statistics_files,
                            write_settings)
from tarnwell_update import cli, fetch

NO_SOURCE, FAILED = 3, 1
ASN = "@ip-location-db/asn"


def bad_integrity(registry, releases):
    registry.serve(releases["newer"], integrity={ASN: "sha512-" + "A" * 86 + "=="})


def cut_short_archive(registry, releases):
    registry.serve(releases["newer"])
    release = releases["newer"]
    registry.routes["/" + release.path(ASN)] = cut_short(release.archives[ASN])


def missing_archive(registry, releases):
    registry.serve(releases["newer"])
    del registry.routes["/" + releases["newer"].path(ASN)]


def stalled_archive(registry, releases):
    registry.serve(releases["newer"])
    registry.routes["/" + releases["newer"].path(ASN)] = registry.stall()


def redirect_loop(registry, releases):
    registry.serve(releases["newer"])
    path = "/" + releases["newer"].path(ASN)
    registry.routes[path] = redirect(registry.url + path)


def over_the_size_limit(registry, releases):
    registry.serve(releases["newer"])


def failing_check(registry, releases):
    registry.serve(releases["broken"])


def qqwry_of_another_checksum(registry, releases):
    registry.serve(releases["shipped"])
    registry.routes["/qqwry.dat"] = body(b"not the file named")
    return {"qqwry": [{"url": registry.url + "/qqwry.dat", "sha256": "0" * 64}]}


# In the statistics cases no npm registry answers (every document is a 404).
def statistics_of_another_md5(registry, releases):
    apnic = next(name for name, (registry_name, _, _) in STATISTICS.items() if registry_name == "apnic")
    return {"statistics": registry.serve_statistics(statistics_files(), md5={apnic: "0" * 32})}


def statistics_without_a_readable_record(registry, releases):
    # Each verifies by its .md5; dbconvert, reading them in the rebuild,
    # finds no block it can read.
    files = statistics_files(apnic=["KR|ipv4|36.4.0.x|262144|allocated"],
                             ripencc=["IT|ipv6|2a01:e00::|129|allocated"])
    return {"statistics": registry.serve_statistics(files)}


CASES = [
    # case, settings beyond the usual, status, what the message says
    (bad_integrity, {}, NO_SOURCE, "does not match its integrity value"),
    (cut_short_archive, {}, NO_SOURCE, "cut short"),
    (missing_archive, {}, NO_SOURCE, "HTTP 404"),
    (stalled_archive, {"timeout_seconds": 1}, NO_SOURCE, "within 1 s"),
    (redirect_loop, {}, NO_SOURCE, "redirect"),
    (over_the_size_limit, {"max_download_bytes": 1 << 20}, NO_SOURCE, "more than the limit of 1048576"),
    (failing_check, {}, FAILED, "2001:4860:4860::8888 answers '中国"),
    (qqwry_of_another_checksum, {}, NO_SOURCE, "not the " + "0" * 64 + " named"),
    (statistics_of_another_md5, {}, NO_SOURCE, "not the " + "0" * 32 + " published beside it"),
    (statistics_without_a_readable_record, {}, FAILED, "country-ipv4.csv holds no range that can be read"),
]


@pytest.mark.parametrize("case, more, status, message", CASES, ids=[case[0].__name__ for case in CASES])
def test_a_failed_update_changes_nothing(tmp_path, state, registry, releases, case, more, status, message):
    more = {**more, **(case(registry, releases) or {})}
    before = snapshot(state)
    result = run(write_settings(tmp_path, state, [registry.url], **more))
    assert result.returncode == status, result.stderr
    assert message in result.stderr
    assert "nothing was replaced" in result.stderr
    assert snapshot(state) == before and leftovers(state) == []


def test_a_full_staging_disk_changes_nothing(tmp_path, state, registry, releases, monkeypatch, capsys):
    registry.serve(releases["newer"])
    written = [0]

    def fill(out, chunk):
        written[0] += len(chunk)
        if written[0] > 4 << 20:
            raise OSError(errno.ENOSPC, "No space left on device")
        out.write(chunk)

    monkeypatch.setattr(fetch, "write_chunk", fill)
    monkeypatch.setattr("tarnwell_update.lists.write_chunk", fill)
    before = snapshot(state)
    status = cli.main(["--settings", str(write_settings(tmp_path, state, [registry.url]))])
    assert status == FAILED
    assert "is full: No space left on device" in capsys.readouterr().err
    assert snapshot(state) == before and leftovers(state) == []


def test_no_source_answering_is_its_own_status(tmp_path, state, registry):
    before = snapshot(state)
    result = run(write_settings(tmp_path, state, [registry.url, registry.url + "/mirror"],
                                statistics=[registry.url + "/stats/delegated-arin-extended-latest"]))
    assert result.returncode == NO_SOURCE
    # Each source tried is named with its reason.
    assert result.stderr.count("HTTP 404") == 3
    assert snapshot(state) == before and leftovers(state) == []
