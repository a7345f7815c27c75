#!/usr/bin/env python3
"""Runs a window's test against the real tarnwell-site: starts the site on
127.0.0.1 with the shipped QQWry.dat and an access log, gives the command
the site's host and port (SITE_HOST in its environment, and in place of
each {host} in its arguments), and afterwards checks in the access log that
the command's GET /getip reached the site and was answered 200. The status
is the command's, or 1 when the site saw no such request.

Usage: with_site.py SITE_PROGRAM QQWRY_DAT COMMAND [ARGUMENT...]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

from site_server import Site


def main(program, qqwry_dat, command):
    folder = tempfile.mkdtemp(prefix="with-site-")
    try:
        shutil.copy(qqwry_dat, os.path.join(folder, "QQWry.dat"))
        log = os.path.join(folder, "access.log")
        site = Site(program, folder, "--access-log", log, listen=("127.0.0.1:0",))
        try:
            host = "%s:%d" % site.host()
            status = subprocess.run([argument.replace("{host}", host) for argument in command],
                                    env=dict(os.environ, SITE_HOST=host)).returncode
        finally:
            site.stop()
        with open(log, encoding="utf-8", errors="replace") as lines:
            # The Windows face asks in HTTP/1.0, the Linux face in HTTP/1.1.
            answered = [line for line in lines if re.search(r'"GET /getip HTTP/1\.[01]" 200 ', line)]
        print("the site answered %d GET /getip" % len(answered))
        return status if answered else 1
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3:]))
