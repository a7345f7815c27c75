"""The registries' statistics files as the source of the country lists,
tried when no npm registry delivers. Each file is refused unless its md5 is
the one the registry publishes beside it (`<url>.md5`). The files are joined
into one and handed to the rebuild as both country lists: dbconvert reads a
statistics file wherever it reads a range list, one family per read, so no
record is read here. They name no networks, so the AS lists (and the fill
list made from them) stay as the edition the update starts from has them."""
from __future__ import annotations

import io
import lzma
import re
import shutil
from pathlib import Path
from typing import BinaryIO, List

from .fetch import FetchError, download
from .lists import INDEX, STATISTICS, ListEntry, compress, link_or_copy, read_index, sha256_of
from .rebuild import run_low
from .report import COUNTRY_LISTS

# An .md5 file holds one line; anything longer is not one.
_MAX_MD5_BYTES = 4096
# As the registries write it: "MD5 (file) = hex" (BSD md5) or "hex  file"
# (md5sum), or the digest alone.
_MD5 = re.compile(r"MD5 \(.*\) = ([0-9a-fA-F]{32})|([0-9a-fA-F]{32})(?:\s+\*?\S.*)?")
# version|registry|serial|records|startdate|enddate|UTCoffset, the first
# line that is not a comment; its enddate is the day the file describes.
_VERSION_LINE = re.compile(rb"[0-9.]+\|[^|\n]*\|[^|\n]*\|[^|\n]*\|[^|\n]*\|([0-9]{8})(?:\|[^\n]*)?")


def published_md5(text: str, where: str) -> str:
    match = _MD5.fullmatch(text.strip())
    if match is None:
        raise FetchError(f"{where}: not an md5 digest as the registries publish it")
    return (match.group(1) or match.group(2)).lower()


def _date(joined: BinaryIO, start: int, url: str) -> str:
    """The enddate of the version line of the file that begins at `start`."""
    joined.seek(start)
    for line in joined:
        line = line.strip()
        if line and not line.startswith(b"#"):
            match = _VERSION_LINE.fullmatch(line)
            if match:
                return match.group(1).decode()
            break
    raise FetchError(f"{url}: no version line with a date: not a statistics file")


def _append(url: str, joined: BinaryIO, timeout: float, limit: int) -> str:
    """Appends the file at `url`, checked by its .md5, to `joined`; the date
    of its version line."""
    text = io.BytesIO()
    download(f"{url}.md5", text, timeout, _MAX_MD5_BYTES)
    expected = published_md5(text.getvalue().decode("ascii", "replace"), f"{url}.md5")
    start = joined.seek(0, io.SEEK_END)
    got = download(url, joined, timeout, limit)["md5"]
    if got != expected:
        raise FetchError(f"{url}: md5 {got}, not the {expected} published beside it")
    date = _date(joined, start, url)
    # The next file's version line must begin a line of its own.
    joined.seek(-1, io.SEEK_END)
    if joined.read(1) != b"\n":
        joined.write(b"\n")
    return date


def fetch_statistics(urls: List[str], base: List[ListEntry], base_folder: Path, folder: Path,
                     timeout: float, limit: int) -> List[ListEntry]:
    """Downloads and checks every file (all of them, or the source fails: a
    registry left out would leave its region without a country), writes them
    joined as the country lists into `folder`, and takes the other lists
    from `base`, in its order."""
    path = folder / "statistics"
    ipv4, ipv6 = COUNTRY_LISTS["IPv4"], COUNTRY_LISTS["IPv6"]
    try:
        with open(path, "w+b") as joined:
            version = max(_append(url, joined, timeout, limit) for url in urls)
            joined.seek(0)
            compress(joined, folder, ipv4, limit)
        sha256 = sha256_of(path)
    except ValueError as error:
        raise FetchError(f"the statistics files joined: {error}") from None
    finally:
        path.unlink(missing_ok=True)
    link_or_copy(folder / f"{ipv4}.xz", folder / f"{ipv6}.xz")
    entries = []
    for entry in base:
        if entry.file in (ipv4, ipv6):
            entries.append(ListEntry(STATISTICS, version, sha256, entry.file))
        else:
            link_or_copy(base_folder / f"{entry.file}.xz", folder / f"{entry.file}.xz")
            entries.append(entry)
    return entries


def as_csv_lists(folder: Path, dbconvert: Path, work: Path, limit: int) -> Path:
    """The lists of `folder` with CSV country lists, for the change report,
    which compares their lines: `folder` itself when they are CSV, else
    `work`, laid out like it, with each country list that is a statistics
    file written back by dbconvert as the ranges it reads from it."""
    entries = read_index(folder)
    if all(entry.package != STATISTICS for entry in entries):
        return folder
    work.mkdir()
    link_or_copy(folder / INDEX, work / INDEX)
    families = {file: family.lower() for family, file in COUNTRY_LISTS.items()}
    for entry in entries:
        if entry.package != STATISTICS:
            link_or_copy(folder / f"{entry.file}.xz", work / f"{entry.file}.xz")
            continue
        statistics, written = work / "statistics", work / "ranges.csv"
        with lzma.open(folder / f"{entry.file}.xz") as source, open(statistics, "wb") as out:
            shutil.copyfileobj(source, out, 1 << 20)
        run_low([str(dbconvert), "--ranges", str(statistics), "--family", families[entry.file], "-o", str(written)],
                f"reading {entry.file} for the report")
        with open(written, "rb") as ranges:
            compress(ranges, work, entry.file, limit)
        statistics.unlink()
        written.unlink()
    return work
