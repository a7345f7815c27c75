"""The state folder: one folder per edition under editions/, the link
`current` that the programs read through, the link `previous` kept for a
roll-back, a staging folder per run, and the lock that keeps runs apart.

A switch writes a new link beside `current` and renames it over it, so a
reader sees the old edition or the new one, never a mixture."""
from __future__ import annotations

import errno
import fcntl
import json
import os
import shutil
import time
from pathlib import Path
from typing import IO, Optional

from . import UpdateError

EDITIONS = "editions"
CURRENT = "current"
PREVIOUS = "previous"
RECORD = "edition.json"
_STAGING_PREFIX = "staging-"


class StateFolder:
    def __init__(self, root: Path) -> None:
        self.root = root
        self._lock: Optional[IO[str]] = None

    def lock(self) -> None:
        """Takes the lock or fails at once: a second run does not queue."""
        try:
            (self.root / EDITIONS).mkdir(parents=True, exist_ok=True)
            self._lock = open(self.root / "lock", "a")
            fcntl.flock(self._lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            raise UpdateError(f"another update is running (it holds {self.root / 'lock'})",
                              UpdateError.BUSY) from None
        except OSError as error:
            raise UpdateError(f"the state folder {self.root}: {error.strerror}") from None

    def clear_staging(self) -> None:
        """Removes what an interrupted run left; only runs under the lock."""
        for entry in self.root.iterdir():
            if entry.name.startswith(_STAGING_PREFIX) and entry.is_dir() and not entry.is_symlink():
                shutil.rmtree(entry)

    def staging(self) -> Path:
        path = self.root / f"{_STAGING_PREFIX}{os.getpid()}"
        path.mkdir()
        return path

    def edition(self, link: str) -> Optional[Path]:
        """The edition folder `current` or `previous` leads to, if any."""
        target = self.root / link
        return target.resolve() if target.is_symlink() and target.resolve().is_dir() else None

    def new_name(self) -> str:
        name = time.strftime("%Y%m%dT%H%M%SZ", time.gmtime())
        suffix = 0
        while (self.root / EDITIONS / (name if not suffix else f"{name}-{suffix}")).exists():
            suffix += 1
        return name if not suffix else f"{name}-{suffix}"

    def _link(self, name: str, edition: Path) -> None:
        temporary = self.root / f".{name}.new"
        temporary.unlink(missing_ok=True)
        os.symlink(os.path.relpath(edition, self.root), temporary)
        os.replace(temporary, self.root / name)

    def _sync(self) -> None:
        folder = os.open(self.root, os.O_RDONLY | os.O_DIRECTORY)
        try:
            os.fsync(folder)
        finally:
            os.close(folder)

    def install(self, staged: Path, name: str) -> Path:
        """Moves a checked edition in and makes it current; the edition it
        replaces becomes `previous`, and older ones are removed."""
        edition = self.root / EDITIONS / name
        os.rename(staged, edition)
        old = self.edition(CURRENT)
        self._link(CURRENT, edition)
        if old is not None:
            self._link(PREVIOUS, old)
        self._sync()
        self._prune()
        return edition

    def roll_back(self) -> Path:
        """Makes `previous` current again and the edition it replaces
        `previous`, so a second roll-back undoes the first."""
        old, current = self.edition(PREVIOUS), self.edition(CURRENT)
        if old is None:
            raise UpdateError("there is no previous edition to roll back to")
        self._link(CURRENT, old)
        if current is not None:
            self._link(PREVIOUS, current)
        self._sync()
        return old

    def _prune(self) -> None:
        keep = {self.edition(CURRENT), self.edition(PREVIOUS)}
        for entry in (self.root / EDITIONS).iterdir():
            if entry.resolve() not in keep:
                shutil.rmtree(entry, ignore_errors=True)


def read_record(edition: Path) -> dict:
    try:
        with open(edition / RECORD, encoding="utf-8") as file:
            return json.load(file)
    except (OSError, ValueError):
        return {}


def write_record(edition: Path, record: dict) -> None:
    with open(edition / RECORD, "w", encoding="utf-8") as file:
        json.dump(record, file, ensure_ascii=False, indent=1)
        file.write("\n")


def is_full_disk(error: OSError) -> bool:
    return error.errno in (errno.ENOSPC, errno.EDQUOT)
