"""A QQWry.dat the user names by address and sha256."""
from __future__ import annotations

from pathlib import Path

from .fetch import FetchError, download_file
from .settings import QQWrySource


def fetch_qqwry(source: QQWrySource, path: Path, timeout: float, limit: int) -> None:
    digests = download_file(source.url, path, timeout, limit)
    if digests["sha256"] != source.sha256:
        path.unlink()
        raise FetchError(f"{source.url}: sha256 {digests['sha256']}, not the {source.sha256} named")
