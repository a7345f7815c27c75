"""The check of the new Tarnwell.mmdb: read by a reader of the MaxMind DB
format, it must give each address of the check's table the answer the engine
gave from the new databases, so that nginx and the other readers answer as
the programs do. Python's maxminddb is the reader when it is installed, else
mmdblookup; the format itself is never parsed here."""
from __future__ import annotations

import shutil
import subprocess
from pathlib import Path
from typing import Callable, List, Optional, Sequence

from . import UpdateError

EXPORT = "Tarnwell.mmdb"

# One address's answer as the export holds it (the engine's two texts joined
# as Quillet prints them), or None when it holds none.
Reader = Callable[[Path, Sequence[str]], List[Optional[str]]]


def _joined(country: object, local: object) -> Optional[str]:
    return f"{country} {local}" if isinstance(country, str) and isinstance(local, str) else None


def read_with_maxminddb(path: Path, addresses: Sequence[str]) -> List[Optional[str]]:
    import maxminddb

    try:
        with maxminddb.open_database(str(path)) as database:
            records = [database.get(address) for address in addresses]
    except (maxminddb.InvalidDatabaseError, OSError, ValueError) as error:
        raise UpdateError(f"the new {EXPORT} does not open: {error}") from None
    texts = [record.get("tarnwell", {}) if isinstance(record, dict) else {} for record in records]
    return [_joined(text.get("country"), text.get("local")) for text in texts]


# mmdblookup's statuses for a record whose path lacks the key, and for an
# address with no record.
_NO_TEXT = (5, 6)


def _mmdblookup_text(path: Path, address: str, key: str) -> Optional[str]:
    result = subprocess.run(["mmdblookup", "--file", str(path), "--ip", address, "tarnwell", key],
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    if result.returncode in _NO_TEXT:
        return None
    if result.returncode != 0:
        raise UpdateError(f"the new {EXPORT} does not open: "
                          f"{result.stderr.decode('utf-8', 'replace').strip()}")
    # The value alone: `"text" <utf8_string>` on a line of its own.
    for line in result.stdout.decode("utf-8", "replace").splitlines():
        line = line.strip()
        if line.endswith('" <utf8_string>') and line.startswith('"'):
            return line[1:-len('" <utf8_string>')]
    return None


def read_with_mmdblookup(path: Path, addresses: Sequence[str]) -> List[Optional[str]]:
    return [_joined(_mmdblookup_text(path, address, "country"), _mmdblookup_text(path, address, "local"))
            for address in addresses]


def reader() -> Optional[Reader]:
    """The reader this machine has: Python's maxminddb, else mmdblookup."""
    try:
        import maxminddb  # noqa: F401
        return read_with_maxminddb
    except ImportError:
        return read_with_mmdblookup if shutil.which("mmdblookup") else None


def check_export(edition: Path, addresses: Sequence[str], answers: Sequence[str]) -> Optional[str]:
    """Refuses an export that disagrees with the engine's `answers`; a note
    when no reader is installed to look, else None."""
    read = reader()
    if read is None:
        return (f"note: the new {EXPORT} is not checked: neither Python's maxminddb (python3-maxminddb)"
                " nor mmdblookup (mmdb-bin) is installed")
    exported = read(edition / EXPORT, addresses)
    wrong = [f"{address} answers {got!r}, the engine {answer!r}"
             for address, answer, got in zip(addresses, answers, exported) if got != answer]
    if wrong:
        raise UpdateError(f"the new {EXPORT} disagrees with the new databases: " + "; ".join(wrong))
    return None
