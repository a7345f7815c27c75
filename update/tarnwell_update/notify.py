"""Telling the running site that the edition changed: SIGHUP to the pid its
pid file names, or a reload through systemd. A library user reloads by the
call it already has (ReloadDatabase, tarnwell.reload)."""
from __future__ import annotations

import os
import signal
import subprocess
from pathlib import Path
from typing import Optional


def tell_site(pid_file: Optional[Path], unit: Optional[str]) -> str:
    """What was done, for the run's output; a failure is said, not raised:
    the new edition is already current, and the site takes it on its next
    start."""
    if unit:
        result = subprocess.run(["systemctl", "try-reload-or-restart", unit], capture_output=True, text=True,
                                timeout=60)
        if result.returncode != 0:
            return f"warning: systemctl could not reload {unit}: {result.stderr.strip()}"
        return f"reloaded {unit}"
    if pid_file:
        try:
            pid = int(pid_file.read_text().strip())
            os.kill(pid, signal.SIGHUP)
        except FileNotFoundError:
            return f"the site is not running ({pid_file} does not exist)"
        except (ValueError, OSError) as error:
            return f"warning: could not tell the site through {pid_file}: {error}"
        return f"sent the site (pid {pid}) SIGHUP"
    return "no site to tell"
