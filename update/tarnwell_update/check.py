"""The check of a new edition before it replaces anything: its databases
load through the engine, alone, and a table of well-known addresses still
answers where they are.

Quillet reads the databases beside its own executable, so a copy of it is run
in a folder that holds the new databases and nothing else: an IPv4 answer can
only come from the new QQWry.db and an IPv6 one from the new Sixlode.db.
The new Tarnwell.mmdb must then give the same answers (export_check.py)."""
from __future__ import annotations

import os
import shutil
import subprocess
from pathlib import Path
from typing import List, Optional, Sequence

from . import UpdateError
from .export_check import check_export
from .rebuild import DATABASES

# Addresses whose place does not move between editions: public resolvers,
# a root server, large networks of one country. Each answer must begin with
# the text given (the IPv4 data names Chinese places by province).
KNOWN = [
    ["8.8.8.8", "美国"],
    ["114.114.114.114", "江苏省"],
    ["202.12.27.33", "日本"],
    ["2001:4860:4860::8888", "美国"],
    ["240e::1", "中国"],
    ["2001:da8::1", "中国"],
    ["2001:200::1", "日本"],
    ["2003::1", "德国"],
]
_ANSWER = "地址: "


def _answers(quillet: Path, addresses: Sequence[str]) -> List[str]:
    result = subprocess.run([str(quillet), *addresses], stdin=subprocess.DEVNULL, capture_output=True,
                            env={"LC_ALL": "C.UTF-8", "PATH": os.environ.get("PATH", "/usr/bin")},
                            timeout=60)
    if result.returncode != 0:
        raise UpdateError(f"the check's lookups failed: {result.stderr.decode(errors='replace').strip()}")
    return [line[len(_ANSWER):] for line in result.stdout.decode("utf-8", "replace").splitlines()
            if line.startswith(_ANSWER)]


def check(edition: Path, quillet: Path, work: Path, known: Sequence[Sequence[str]]) -> Optional[str]:
    """Refuses an edition that fails; a note when part of it could not be
    checked, else None."""
    table = list(KNOWN) + [list(row) for row in known]
    work.mkdir()
    try:
        shutil.copy2(quillet.resolve(), work / "Quillet")
        for name in DATABASES:
            os.link(edition / name, work / name)
        answers = _answers(work / "Quillet", [address for address, _ in table])
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if len(answers) != len(table):
        raise UpdateError(f"the check's lookups gave {len(answers)} answers for {len(table)} addresses")
    wrong = [f"{address} answers {answer!r}, not {expected}…"
             for (address, expected), answer in zip(table, answers) if not answer.startswith(expected)]
    if wrong:
        raise UpdateError("the new edition fails its check: " + "; ".join(wrong))
    return check_export(edition, [address for address, _ in table], answers)
