"""A folder laid out like the source tree's data/: range-lists.txt naming
each list (npm package, version, sha256 of the package archive, list), the
lists compressed with xz, and qqwry.dat. The build scripts read it; every
edition keeps the one it was built from."""
from __future__ import annotations

import hashlib
import lzma
import os
import shutil
from dataclasses import dataclass
from pathlib import Path
from typing import BinaryIO, Dict, List

from .fetch import write_chunk

INDEX = "range-lists.txt"
QQWRY = "qqwry.dat"
# The package column of the lists an edition took from the registries'
# statistics files rather than from an npm package.
STATISTICS = "registries"
# Fast settings: the lists are kept for the next update's report and a
# rebuild, not for shipping.
_PRESET = 1


@dataclass(frozen=True)
class ListEntry:
    package: str
    version: str
    sha256: str
    file: str


def read_index(folder: Path) -> List[ListEntry]:
    entries = []
    with open(folder / INDEX, encoding="utf-8") as index:
        for line in index:
            if line.startswith("#") or not line.strip():
                continue
            fields = line.split()
            if len(fields) != 4:
                raise ValueError(f"{folder / INDEX}: a line without four fields: {line.strip()}")
            entries.append(ListEntry(*fields))
    return entries


def by_package(entries: List[ListEntry]) -> Dict[str, List[str]]:
    """The lists each package gives, packages in their first order."""
    packages: Dict[str, List[str]] = {}
    for entry in entries:
        packages.setdefault(entry.package, []).append(entry.file)
    return packages


def write_index(folder: Path, entries: List[ListEntry], origin: str) -> None:
    with open(folder / INDEX, "w", encoding="utf-8") as index:
        index.write(f"# The range lists of this edition, {origin}.\n"
                    "# npm package, version, sha256 of the package archive, list taken from it\n"
                    f"# ({STATISTICS}: the statistics files' newest date and the sha256 of the files joined).\n")
        for entry in entries:
            index.write(f"{entry.package} {entry.version} {entry.sha256} {entry.file}\n")


def compress(source: BinaryIO, folder: Path, file: str, limit: int) -> None:
    """Writes `source` as folder/file.xz, refusing more than `limit` bytes."""
    written = 0
    with lzma.open(folder / f"{file}.xz", "wb", preset=_PRESET) as out:
        while chunk := source.read(1 << 20):
            written += len(chunk)
            if written > limit:
                raise ValueError(f"{file} holds more than the limit of {limit} bytes")
            write_chunk(out, chunk)


def open_list(folder: Path, file: str):
    """A list of the folder as text, decompressed as it is read."""
    return lzma.open(folder / f"{file}.xz", "rt", encoding="utf-8", errors="replace")


def sha256_of(path: Path) -> str:
    digest = hashlib.sha256()
    with open(path, "rb") as file:
        while chunk := file.read(1 << 20):
            digest.update(chunk)
    return digest.hexdigest()


def link_or_copy(source: Path, target: Path) -> None:
    """A file of one edition in another: a hard link where the two share a
    file system, else a copy."""
    try:
        os.link(source, target)
    except OSError:
        shutil.copyfile(source, target)
