"""A registry on 127.0.0.1 for the updater's tests and its benchmark: it
serves npm package documents and archives built here from the shipped lists
(the shipped version, and a newer one with a few ranges changed), and
answers as a failing server does when a test asks it to."""
from __future__ import annotations

import base64
import hashlib
import io
import json
import lzma
import os
import shutil
import socket
import subprocess
import sys
import tarfile
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from typing import Callable, Dict, List

SOURCE = Path(os.environ["TARNWELL_TEST_SOURCE"])
UPDATER = SOURCE / "update" / "tarnwell-update"
sys.path.insert(0, str(SOURCE / "update"))

SHIPPED = "2.3.2026061719"
NEWER = "2.3.2026121900"

# The newer version's changes, as lines of the country lists: a range in
# China moved to Korea, a range in Australia cut to its first half, and a
# French network moved to Italy.
CHANGES = {
    "geo-whois-asn-country-ipv4.csv": {"36.4.0.0,36.7.255.255,CN": "36.4.0.0,36.7.255.255,KR",
                                       "1.0.4.0,1.0.7.255,AU": "1.0.4.0,1.0.5.255,AU"},
    "geo-whois-asn-country-ipv6.csv": {"2a01:e00::,2a01:e0f:ffff:ffff:ffff:ffff:ffff:ffff,FR":
                                       "2a01:e00::,2a01:e0f:ffff:ffff:ffff:ffff:ffff:ffff,IT"},
}
# A version whose IPv6 list puts Google's network in China, which the check
# must refuse (2001:4860:4860::8888 is one of its addresses).
BROKEN = {
    "geo-whois-asn-country-ipv6.csv": {"2001:4860::,2001:4860:ffff:ffff:ffff:ffff:ffff:ffff,US":
                                       "2001:4860::,2001:4860:ffff:ffff:ffff:ffff:ffff:ffff,CN"},
}


def _packages() -> Dict[str, List[str]]:
    packages: Dict[str, List[str]] = {}
    for line in (SOURCE / "data" / "range-lists.txt").read_text().splitlines():
        if line and not line.startswith("#"):
            package, _, _, file = line.split()
            packages.setdefault(package, []).append(file)
    return packages


PACKAGES = _packages()


def _tarball(package: str, version: str, files: Dict[str, bytes]) -> bytes:
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w:gz", compresslevel=1) as bundle:
        for name, content in {"package.json": json.dumps({"name": package, "version": version}).encode(),
                              **files}.items():
            info = tarfile.TarInfo(f"package/{name}")
            info.size = len(content)
            bundle.addfile(info, io.BytesIO(content))
    return out.getvalue()


def _edited(text: bytes, changes: Dict[str, str]) -> bytes:
    lines = text.decode().split("\n")
    for old, new in changes.items():
        lines[lines.index(old)] = new  # a fixture whose line is gone fails here, loudly
    return "\n".join(lines).encode()


class Release:
    """One version of every package: its archives and documents."""

    def __init__(self, version: str, lists: Dict[str, bytes], changes: Dict[str, Dict[str, str]]) -> None:
        self.version = version
        self.archives = {}
        for package, files in PACKAGES.items():
            contents = {file: _edited(lists[file], changes.get(file, {})) for file in files}
            self.archives[package] = _tarball(package, version, contents)

    def document(self, package: str, base: str, integrity: str | None = None) -> bytes:
        archive = self.archives[package]
        value = integrity or "sha512-" + base64.b64encode(hashlib.sha512(archive).digest()).decode()
        return json.dumps({"name": package, "dist-tags": {"latest": self.version},
                           "versions": {self.version: {"dist": {"tarball": f"{base}/{self.path(package)}",
                                                                 "integrity": value}}}}).encode()

    def path(self, package: str) -> str:
        return f"archives/{package.replace('/', '-')}-{self.version}.tgz"


Responder = Callable[[BaseHTTPRequestHandler], None]


def body(content: bytes, kind: str = "application/octet-stream") -> Responder:
    def respond(handler: BaseHTTPRequestHandler) -> None:
        handler.send_response(200)
        handler.send_header("Content-Type", kind)
        handler.send_header("Content-Length", str(len(content)))
        handler.end_headers()
        handler.wfile.write(content)
    return respond


def cut_short(content: bytes) -> Responder:
    """Announces the whole length, sends half, and closes."""
    def respond(handler: BaseHTTPRequestHandler) -> None:
        handler.send_response(200)
        handler.send_header("Content-Length", str(len(content)))
        handler.end_headers()
        handler.wfile.write(content[: len(content) // 2])
        handler.wfile.flush()
        handler.connection.shutdown(socket.SHUT_RDWR)
        handler.close_connection = True
    return respond


def redirect(location: str) -> Responder:
    def respond(handler: BaseHTTPRequestHandler) -> None:
        handler.send_response(302)
        handler.send_header("Location", location)
        handler.send_header("Content-Length", "0")
        handler.end_headers()
    return respond


class Registry(ThreadingHTTPServer):
    """A registry on 127.0.0.1: `routes` maps a request path to a responder;
    anything else is a 404. `requests` lists the paths asked for; `release`
    lets stalled answers go."""

    daemon_threads = True

    def __init__(self) -> None:
        self.routes: Dict[str, Responder] = {}
        self.requests: List[str] = []
        self.asked = threading.Event()
        self.release = threading.Event()

        class Handler(BaseHTTPRequestHandler):
            def do_GET(handler) -> None:  # noqa: N805
                self.requests.append(handler.path)
                self.asked.set()
                responder = self.routes.get(handler.path)
                if responder is None:
                    handler.send_error(404)
                else:
                    responder(handler)

            def log_message(handler, *arguments) -> None:  # noqa: N805
                pass

        super().__init__(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.serve_forever, daemon=True).start()

    @property
    def url(self) -> str:
        return f"http://127.0.0.1:{self.server_address[1]}"

    def serve(self, release: Release, integrity: Dict[str, str] | None = None) -> None:
        self.routes.clear()
        for package in PACKAGES:
            document = release.document(package, self.url, (integrity or {}).get(package))
            self.routes["/" + package.replace("/", "%2F")] = body(document, "application/json")
            self.routes["/" + release.path(package)] = body(release.archives[package])

    def serve_statistics(self, files: Dict[str, bytes], md5: Dict[str, str] | None = None) -> List[str]:
        """Serves each file under /stats/ with its .md5 beside it, written as
        BSD md5 writes it for the first and as md5sum does for the rest (or
        the digest `md5` names for it); the addresses to name in the settings."""
        urls = []
        for index, (name, content) in enumerate(files.items()):
            digest = (md5 or {}).get(name, hashlib.md5(content).hexdigest())
            text = f"MD5 ({name}) = {digest}\n" if index == 0 else f"{digest}  {name}\n"
            self.routes[f"/stats/{name}"] = body(content, "text/plain")
            self.routes[f"/stats/{name}.md5"] = body(text.encode(), "text/plain")
            urls.append(f"{self.url}/stats/{name}")
        return urls

    def stall(self) -> Responder:
        def respond(handler: BaseHTTPRequestHandler) -> None:
            self.release.wait(30)
            handler.send_error(404)
        return respond

    def close(self) -> None:
        self.release.set()
        self.shutdown()
        self.server_close()


def write_settings(folder: Path, state: Path, registries: List[str], **more) -> Path:
    settings = {"state": str(state), "packaged": str(SOURCE / "data"), "registries": registries,
                "dbconvert": os.environ["TARNWELL_TEST_DBCONVERT"], "quillet": os.environ["TARNWELL_TEST_QUILLET"],
                "scripts": str(SOURCE / "scripts"), "timeout_seconds": 20, **more}
    path = folder / "update.json"
    path.write_text(json.dumps(settings))
    return path


def run(settings: Path, *arguments: str, **keywords) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, str(UPDATER), "--settings", str(settings), *arguments],
                          capture_output=True, text=True, timeout=240, **keywords)


def module_folder(folder: Path, state: Path) -> Path:
    """The installed layout: a copy of Quillet beside a link for each file of
    an edition, into `current`."""
    module = folder / "module"
    module.mkdir()
    shutil.copy2(os.environ["TARNWELL_TEST_QUILLET"], module / "Quillet")
    for name in ("qqwry.dat", "QQWry.db", "Sixlode.db", "Tarnwell.mmdb"):
        (module / name).symlink_to(state / "current" / name)
    return module


def quillet(module: Path, address: str) -> str:
    answer = subprocess.run([str(module / "Quillet"), address], capture_output=True, text=True,
                            env={"LC_ALL": "C.UTF-8"}, check=True).stdout
    return next(line for line in answer.splitlines() if line.startswith("地址: "))[len("地址: "):]


def snapshot(state: Path) -> Dict[str, object]:
    """Everything a reader of the state folder could see: each link's target
    and each file's size and contents' digest (the lock file and the staging
    folders of runs aside)."""
    seen: Dict[str, object] = {}
    for path in sorted(state.rglob("*")):
        name = str(path.relative_to(state))
        if name.startswith("staging-"):
            continue
        if path.is_symlink():
            seen[name] = ("link", os.readlink(path))
        elif path.is_file() and name != "lock":
            seen[name] = (path.stat().st_size, hashlib.sha256(path.read_bytes()).hexdigest())
        elif path.is_dir():
            seen[name] = "folder"
    return seen


def leftovers(state: Path) -> List[str]:
    """What runs left in the state folder beside the editions."""
    return sorted(path.name for path in state.iterdir() if path.name.startswith(("staging-", ".")))


def statistics_file(registry: str, date: str, records: List[str]) -> bytes:
    """A registry's file: its version line, a summary line and `records`
    ("cc|type|start|value|status")."""
    lines = [f"2.3|{registry}|{date}|{len(records)}|19830613|{date}|+0000",
             f"{registry}|*|ipv4|*|{len(records)}|summary"]
    for record in records:
        cc, kind, start, value, status = record.split("|")
        lines.append(f"{registry}|{cc}|{kind}|{start}|{value}|{date}|{status}")
    return ("\n".join(lines) + "\n").encode()


# Two registries' files of a few blocks: the networks the check looks up,
# with a Chinese network moved to Korea and a French one to Italy; records
# dbconvert passes over ride along. The edition's date is the later file's.
STATISTICS_DATE = "20261219"
STATISTICS = {
    "delegated-apnic-extended-latest": ("apnic", "20261218", [
        "KR|ipv4|36.4.0.0|262144|allocated", "JP|ipv4|202.12.27.0|256|assigned",
        "JP|ipv6|2001:200::|32|allocated", "CN|ipv6|240e::|20|allocated", "CN|ipv6|2001:da8::|32|allocated",
        "JP|asn|2500|1|allocated", "|ipv4|1.0.8.0|256|available"]),
    "delegated-ripencc-extended-latest": ("ripencc", STATISTICS_DATE, [
        "IT|ipv6|2a01:e00::|28|allocated", "DE|ipv6|2003::|19|allocated", "US|ipv6|2001:4860::|32|allocated",
        "ZZ|ipv4|5.0.0.0|256|reserved"]),
}


def statistics_files(**changed: List[str]) -> Dict[str, bytes]:
    """The files of STATISTICS; a registry named in `changed` with other
    records."""
    return {name: statistics_file(registry, date, changed.get(registry, records))
            for name, (registry, date, records) in STATISTICS.items()}


def releases() -> Dict[str, Release]:
    """The shipped version, the newer one, and the one the check refuses."""
    lists = {}
    for files in PACKAGES.values():
        for file in files:
            lists[file] = lzma.decompress((SOURCE / "data" / f"{file}.xz").read_bytes())
    return {"shipped": Release(SHIPPED, lists, {}), "newer": Release(NEWER, lists, CHANGES),
            "broken": Release(NEWER, lists, BROKEN)}
