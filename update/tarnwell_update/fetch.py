"""Downloads over HTTP(S) with a time limit and a size limit, through
urllib; a download that is not whole, too large or too slow is refused."""
from __future__ import annotations

import hashlib
import http.client
import socket
import time
import urllib.error
import urllib.parse
import urllib.request
from pathlib import Path
from typing import BinaryIO, Dict

USER_AGENT = "tarnwell-update/1.0"
_CHUNK = 1 << 16


class FetchError(Exception):
    """A source that did not deliver: the next source is tried."""


class _HttpOnly(urllib.request.HTTPRedirectHandler):
    """Follows redirects (urllib stops a loop) to HTTP(S) addresses only."""

    def redirect_request(self, req, fp, code, msg, headers, newurl):
        if urllib.parse.urlsplit(newurl).scheme not in ("http", "https"):
            raise FetchError(f"{req.full_url}: redirected to {newurl}, which is not HTTP(S)")
        return super().redirect_request(req, fp, code, msg, headers, newurl)


_opener = urllib.request.build_opener(_HttpOnly)


def write_chunk(out: BinaryIO, chunk: bytes) -> None:
    """Every byte the updater writes into its staging folder goes through here,
    so a full disk is one OSError in one place."""
    out.write(chunk)


def download(url: str, out: BinaryIO, timeout: float, limit: int,
             headers: Dict[str, str] | None = None) -> Dict[str, str]:
    """Writes the body at `url` to `out` and returns the digests of what it
    wrote (md5, sha256, sha512). The whole transfer, not only each read, must end
    within `timeout` seconds, and the body must hold at most `limit` bytes."""
    if urllib.parse.urlsplit(url).scheme not in ("http", "https"):
        raise FetchError(f"{url}: only HTTP(S) addresses are fetched")
    request = urllib.request.Request(url, headers={"User-Agent": USER_AGENT, **(headers or {})})
    deadline = time.monotonic() + timeout
    # md5 only because the registries publish nothing stronger beside their
    # statistics files; it tells a damaged download, not a forged one.
    digests = {"md5": hashlib.md5(usedforsecurity=False), "sha256": hashlib.sha256(),
               "sha512": hashlib.sha512()}
    try:
        with _opener.open(request, timeout=timeout) as response:
            announced = response.headers.get("Content-Length")
            if announced is not None and announced.isdigit() and int(announced) > limit:
                raise FetchError(f"{url}: {announced} bytes, more than the limit of {limit}")
            received = 0
            while True:
                if time.monotonic() > deadline:
                    raise FetchError(f"{url}: not complete within {timeout:g} s")
                chunk = response.read(_CHUNK)
                if not chunk:
                    break
                received += len(chunk)
                if received > limit:
                    raise FetchError(f"{url}: more than the limit of {limit} bytes")
                for digest in digests.values():
                    digest.update(chunk)
                write_chunk(out, chunk)
            if announced is not None and announced.isdigit() and received != int(announced):
                raise FetchError(f"{url}: cut short, {received} of {announced} bytes")
    except urllib.error.HTTPError as error:
        raise FetchError(f"{url}: HTTP {error.code} {error.reason}") from None
    except urllib.error.URLError as error:
        reason = error.reason
        if isinstance(reason, (socket.timeout, TimeoutError)):
            raise FetchError(f"{url}: no answer within {timeout:g} s") from None
        raise FetchError(f"{url}: {reason}") from None
    except http.client.IncompleteRead as error:
        raise FetchError(f"{url}: cut short after {len(error.partial)} bytes of a part") from None
    except (socket.timeout, TimeoutError):
        raise FetchError(f"{url}: no answer within {timeout:g} s") from None
    except (http.client.HTTPException, ConnectionError) as error:
        raise FetchError(f"{url}: {error.__class__.__name__} {error}") from None
    return {name: digest.hexdigest() for name, digest in digests.items()}


def download_file(url: str, path: Path, timeout: float, limit: int) -> Dict[str, str]:
    with open(path, "wb") as out:
        return download(url, out, timeout, limit)
