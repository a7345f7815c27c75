"""The rebuild: the build script the main job runs, at low priority, on the
staged lists."""
from __future__ import annotations

import os
import subprocess
from pathlib import Path
from typing import List

from . import UpdateError
from .export_check import EXPORT

# The databases the build script makes for the engine, each checked before a
# switch, as the export beside them is.
DATABASES = ("QQWry.db", "Sixlode.db")
_TIME_LIMIT = 900


def run_low(command: List[str], what: str) -> None:
    """Runs a step of the rebuild at low priority, so that the programs
    answering from the current edition keep their pace; its last lines of
    output name the reason when it fails."""
    try:
        result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, errors="replace",
                                timeout=_TIME_LIMIT, preexec_fn=lambda: os.nice(10))
    except subprocess.TimeoutExpired:
        raise UpdateError(f"{what} took more than {_TIME_LIMIT} s") from None
    except OSError as error:
        raise UpdateError(f"{what} could not start: {error}") from None
    if result.returncode != 0:
        tail = "\n".join(result.stdout.strip().splitlines()[-5:])
        raise UpdateError(f"{what} failed (status {result.returncode}):\n{tail}")


def rebuild(scripts: Path, dbconvert: Path, inputs: Path, edition: Path) -> None:
    run_low(["bash", str(scripts / "build-databases.sh"), str(dbconvert), str(edition), str(inputs)], "the rebuild")
    missing = [name for name in (*DATABASES, EXPORT) if not (edition / name).is_file()]
    if missing:
        raise UpdateError(f"the rebuild made no {', '.join(missing)}")
