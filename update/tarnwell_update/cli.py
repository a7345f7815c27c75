"""tarnwell-update [--settings FILE] [update|rollback|status] [--dry-run] [--json]

update (the default) fetches the newest lists from the first source that
delivers them whole and verified, rebuilds the databases in a staging folder,
checks them, writes the change report and switches `current` to the new
edition; --dry-run stops before the switch. rollback makes the previous
edition current again. status names the editions.

Exit status: 0 done (or already up to date), 1 the update failed, 2 a usage
or settings error, 3 no source delivered, 4 another run holds the lock. On
every failure the data folder is as it was."""
from __future__ import annotations

import argparse
import functools
import json
import os
import shutil
import sys
import time
from pathlib import Path
from typing import List, Optional, Tuple

from . import UpdateError, editions, lists, notify, report
from .check import check
from .editions import CURRENT, PREVIOUS, StateFolder, read_record, write_record
from .fetch import FetchError
from .npm import fetch_lists, resolve_all
from .qqwry import fetch_qqwry
from .rebuild import rebuild
from .settings import DEFAULT_SETTINGS, Settings, load
from .statistics_source import as_csv_lists, fetch_statistics


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="tarnwell-update", description="Fetches fresh range lists, rebuilds and switches the databases.")
    parser.add_argument("command", nargs="?", choices=("update", "rollback", "status"), default="update")
    parser.add_argument("--settings", type=Path, default=DEFAULT_SETTINGS, metavar="FILE",
                        help=f"the settings file (default {DEFAULT_SETTINGS})")
    parser.add_argument("--dry-run", action="store_true",
                        help="fetch, rebuild, check and report, but replace nothing")
    parser.add_argument("--json", action="store_true", help="the report (or the status) as JSON")
    return parser


def _base(state: StateFolder, settings: Settings) -> Path:
    """The lists the new edition is compared with and takes its package
    names from: the current edition's, else those the package shipped."""
    current = state.edition(CURRENT)
    base = current / "inputs" if current is not None else settings.packaged
    if not (base / lists.INDEX).is_file():
        raise UpdateError(f"no range lists to start from: {base / lists.INDEX} does not exist", UpdateError.USAGE)
    return base


def _npm_lists(known: List[lists.ListEntry], packaged: Path) -> List[lists.ListEntry]:
    """The lists as npm packages: those an edition built from the statistics
    files has from them are asked for by the package that gives them in the
    shipped lists, so the npm channel takes over again while it answers."""
    if all(entry.package != lists.STATISTICS for entry in known):
        return known
    shipped = {entry.file: entry.package for entry in lists.read_index(packaged)}
    return [entry if entry.package != lists.STATISTICS else
            lists.ListEntry(shipped[entry.file], entry.version, entry.sha256, entry.file) for entry in known]


def _fetch(settings: Settings, base: Path, inputs: Path, fresh: bool) -> Optional[List[lists.ListEntry]]:
    """The new edition's lists from the first registry that delivers them
    all, verified, else from the statistics files; None when they are what
    `base` has and `fresh` (nothing else would change) allows stopping
    there."""
    known = lists.read_index(base)
    wanted = _npm_lists(known, settings.packaged)
    packages = lists.by_package(wanted)
    today = time.strftime("%Y-%m-%d", time.gmtime())

    def from_registry(registry: str) -> Optional[Tuple[List[lists.ListEntry], str]]:
        resolved = resolve_all(registry, list(packages), settings.timeout)
        if fresh and all(resolved[e.package][0] == e.version for e in wanted):
            return None
        entries = fetch_lists(resolved, packages, inputs, settings.timeout, settings.max_download_bytes)
        return entries, f"fetched from {registry} on {today}"

    def from_statistics() -> Optional[Tuple[List[lists.ListEntry], str]]:
        entries = fetch_statistics(settings.statistics, known, base, inputs, settings.timeout,
                                   settings.max_download_bytes)
        if fresh and entries == known:
            return None
        return entries, f"made from the registries' statistics files fetched on {today}"

    sources = [functools.partial(from_registry, registry) for registry in settings.registries]
    if settings.statistics:
        sources.append(from_statistics)
    failures = []
    for source in sources:
        inputs.mkdir()
        try:
            fetched = source()
            if fetched is None:
                return None
            lists.write_index(inputs, *fetched)
            return fetched[0]
        except FetchError as error:
            failures.append(str(error))
            shutil.rmtree(inputs)
    raise UpdateError("no source delivered the range lists:\n  " + "\n  ".join(failures), UpdateError.NO_SOURCE)


def _qqwry(settings: Settings, base: Path, inputs: Path, kept: str) -> str:
    """Places the QQWry.dat of the new edition: the first named one that
    verifies, else (or when it is the one `base` has) the one of `base`;
    its sha256, or "kept"."""
    failures = []
    for source in settings.qqwry:
        if source.sha256 == kept:
            break
        try:
            fetch_qqwry(source, inputs / lists.QQWRY, settings.timeout, settings.max_download_bytes)
            return source.sha256
        except FetchError as error:
            failures.append(str(error))
    else:
        if failures:
            raise UpdateError("no source delivered QQWry.dat:\n  " + "\n  ".join(failures), UpdateError.NO_SOURCE)
    lists.link_or_copy(base / lists.QQWRY, inputs / lists.QQWRY)
    return "kept"


def _update(settings: Settings, state: StateFolder, dry_run: bool, as_json: bool) -> int:
    base = _base(state, settings)
    staging = state.staging()
    try:
        inputs = staging / "inputs"
        # A named QQWry.dat whose checksum is the current one's changes nothing.
        kept = lists.sha256_of(base / lists.QQWRY)
        fresh = state.edition(CURRENT) is not None and (not settings.qqwry or settings.qqwry[0].sha256 == kept)
        entries = _fetch(settings, base, inputs, fresh)
        if entries is None:
            print(f"already up to date: {report.label(base)}")
            return 0
        qqwry = _qqwry(settings, base, inputs, kept)
        edition = staging / "edition"
        edition.mkdir()
        rebuild(settings.scripts, settings.dbconvert, inputs, edition)
        note = check(edition, settings.quillet, staging / "check", settings.known)
        if note:
            print(f"tarnwell-update: {note}", file=sys.stderr)
        changes = report.compare(
            *(as_csv_lists(folder, settings.dbconvert, staging / f"report-{side}", settings.max_download_bytes)
              for side, folder in (("old", base), ("new", inputs))))
        changes["qqwry"] = "kept" if qqwry == "kept" else f"replaced (sha256 {qqwry})"
        if any(entry.package == lists.STATISTICS for entry in entries):
            changes["as_lists"] = "kept: the statistics files name no networks"
        os.rename(inputs, edition / "inputs")
        # An edition holds every file the engine reads, so that it can stand
        # for the folder beside the engine: the site reads it by --data, and
        # the installed programs through links to `current`.
        lists.link_or_copy(edition / "inputs" / lists.QQWRY, edition / lists.QQWRY)
        (edition / "report.txt").write_text(report.as_text(changes), encoding="utf-8")
        with open(edition / "report.json", "w", encoding="utf-8") as out:
            json.dump(changes, out, ensure_ascii=False, indent=1)
        print(json.dumps(changes, ensure_ascii=False, indent=1) if as_json else report.as_text(changes), end="")
        if dry_run:
            print("dry run: nothing replaced")
            return 0
        name = state.new_name()
        write_record(edition, {"name": name, "created": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime()),
                               "lists": changes["to"], "qqwry": changes["qqwry"]})
        state.install(edition, name)
        print(f"edition {name} is current")
        print(notify.tell_site(settings.site_pid_file, settings.site_unit))
        return 0
    except OSError as error:
        if editions.is_full_disk(error):
            raise UpdateError(f"the staging folder {staging} is full: {error.strerror}") from None
        raise UpdateError(f"{error.filename or staging}: {error.strerror}") from None
    finally:
        shutil.rmtree(staging, ignore_errors=True)


def _status(state: StateFolder, as_json: bool) -> int:
    rows = {}
    for link in (CURRENT, PREVIOUS):
        edition = state.edition(link)
        rows[link] = None if edition is None else {"folder": str(edition), **read_record(edition)}
    if as_json:
        print(json.dumps(rows, ensure_ascii=False, indent=1))
        return 0
    for link, row in rows.items():
        if row is None:
            print(f"{link}: none")
        else:
            print(f"{link}: {row.get('name', Path(row['folder']).name)} ({row.get('lists', 'the lists unrecorded')}),"
                  f" made {row.get('created', '?')}")
    return 0


def main(argv: Optional[List[str]] = None) -> int:
    options = _parser().parse_args(argv)
    try:
        settings = load(options.settings)
        state = StateFolder(settings.state)
        if options.command == "status":
            return _status(state, options.json)
        state.lock()
        state.clear_staging()
        if options.command == "rollback":
            if options.dry_run:
                raise UpdateError("rollback has no dry run", UpdateError.USAGE)
            edition = state.roll_back()
            print(f"edition {edition.name} is current again")
            print(notify.tell_site(settings.site_pid_file, settings.site_unit))
            return 0
        return _update(settings, state, options.dry_run, options.json)
    except UpdateError as error:
        print(f"tarnwell-update: {error}", file=sys.stderr)
        if error.status not in (UpdateError.USAGE, UpdateError.BUSY):
            print("tarnwell-update: nothing was replaced", file=sys.stderr)
        return error.status
