#!/usr/bin/env python3
"""tarnwell-site under a flood of corrections from 100,000 IPv6 /64s, one
post each, inside a network namespace of its own
(unshare --net: only its loopback, where 2001:db8::/32 is routed locally so
that every sender can bind an address of its own). Meanwhile a new sender,
from a /64 in a /48 the flood never uses, posts its first correction twice a
second, each from a /48 of its own, and each answer's status and time are
taken. The store's rows are
counted before and after.

Three runs, each against a fresh site and store:
  two /48s       the flood's /64s in two /48s (50,000 each), the shipped
                 settings: the per-/48 budget holds the flood to a few rows,
                 so the total keeps room and every new sender must get 303
  room for all   the /64s spread over 1,000 /48s (100 each),
                 --corrections-per-hour-total 1000000: only the per-/64 and
                 per-/48 budgets and the limiter's memory of senders
                 (100,000 buckets, fewer than the flood's /64s and /48s)
                 stand in the way; every new sender must get 303
  shipped total  the /64s over 1,000 /48s again, the shipped
                 --corrections-per-hour-total (600): the store
                 grows by no more than that; once the flood has spent it,
                 new senders get 429 with the Retry-After of the total's
                 bucket

Bounded: 100,000 posts a run, 16 at a time, loopback only, everything under
a temporary folder. Prints Markdown for docs/benchmarks.md.

Usage: bench/site_flood.py [SITE_PROGRAM] [SENDERS]
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
SITE = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "site",
                                                                          "tarnwell-site"))
SENDERS = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
AT_ONCE = 16
IP_FREEBIND = 15  # from <linux/in.h>; Python's socket module has no name for it


def in_own_namespace():
    if os.environ.get("SITE_FLOOD_NAMESPACE") == "1":
        return
    environment = dict(os.environ, SITE_FLOOD_NAMESPACE="1")
    os.execvpe("unshare", ["unshare", "--map-root-user", "--net", sys.executable, os.path.abspath(__file__), SITE,
                           str(SENDERS)], environment)


def start_site(folder, extra):
    shutil.copy(os.path.join(HERE, "..", "data", "qqwry.dat"), os.path.join(folder, "QQWry.dat"))
    process = subprocess.Popen([SITE, "--data", folder, "--corrections", os.path.join(folder, "c.sqlite"),
                                "--listen", "[::1]:0"] + extra, stderr=subprocess.PIPE, text=True)
    while True:
        line = process.stderr.readline()
        if not line:
            raise RuntimeError("the site did not start")
        if "listening on " in line:
            port = int(line.strip().rstrip("/").rsplit(":", 1)[1])
            return process, ("::1", port)


def stored_rows(folder):
    listing = subprocess.run([SITE, "corrections", "--corrections", os.path.join(folder, "c.sqlite"), "list", "all"],
                             capture_output=True, text=True, check=True)
    return len(listing.stdout.splitlines())


def post(target, source, n):
    """One correction from `source`; its status (0 when the exchange
    failed) and, from a 429, its Retry-After."""
    body = urllib.parse.urlencode({"start": "203.0.113.%d" % (n % 256), "country": "洪水", "note": "flood %d" % n})
    request = ("POST /ip/correction HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: %d\r\n\r\n%s" % (
                   len(body.encode()), body)).encode()
    connection = socket.socket(socket.AF_INET6, socket.SOCK_STREAM)
    connection.setsockopt(socket.SOL_IP, IP_FREEBIND, 1)
    connection.settimeout(10)
    try:
        connection.bind((source, 0))
        connection.connect(target)
        connection.sendall(request)
        answer = b""
        while b"\r\n\r\n" not in answer:
            chunk = connection.recv(4096)
            if not chunk:
                break
            answer += chunk
        head = answer.split(b"\r\n\r\n")[0].decode("latin-1").split("\r\n")
        status = int(head[0].split()[1])
        retry = next((line.split(":", 1)[1].strip() for line in head[1:] if line.lower().startswith("retry-after:")),
                     "")
        return status, retry
    except (OSError, ValueError, IndexError):
        return 0, ""
    finally:
        connection.close()


def flood_source(n, per48):
    return "2001:db8:%x:%x::1" % (n // per48, n % per48)


def run(name, per48, extra):
    folder = tempfile.mkdtemp(prefix="site-flood-")
    process, target = start_site(folder, extra)
    try:
        before = stored_rows(folder)
        statuses = {}
        lock = threading.Lock()
        next_sender = [0]

        def sender():
            while True:
                with lock:
                    n = next_sender[0]
                    next_sender[0] += 1
                if n >= SENDERS:
                    return
                status, _ = post(target, flood_source(n, per48), n)
                with lock:
                    statuses[status] = statuses.get(status, 0) + 1

        started = time.monotonic()
        threads = [threading.Thread(target=sender) for _ in range(AT_ONCE)]
        for thread in threads:
            thread.start()
        probes, late, retries = [], 0, set()
        probe_statuses = {}
        while any(thread.is_alive() for thread in threads):
            # A /48 of its own for each, above the flood's: a sender the
            # site has never seen, on no budget the flood has drawn on.
            begun = time.monotonic()
            status, retry = post(target, "2001:db8:%x::1" % (0x8000 + len(probes)), len(probes))
            took = time.monotonic() - begun
            probes.append(took)
            probe_statuses[status] = probe_statuses.get(status, 0) + 1
            late += took > 1.0
            if retry:
                retries.add(retry)
            time.sleep(max(0.0, 0.5 - took))
        flooded = time.monotonic() - started
        after = stored_rows(folder)
        probes.sort()
        print("| %s | %d | %.0f | %s | %d | %s | %d | %.1f | %.1f | %s |" % (
            name, SENDERS, SENDERS / flooded, ", ".join("%s %d" % item for item in sorted(statuses.items())),
            len(probes), ", ".join("%s %d" % item for item in sorted(probe_statuses.items())), late,
            probes[len(probes) // 2] * 1000, probes[-1] * 1000, after - before))
        if retries:
            print("\n(%s: Retry-After %s s.)\n" % (name, ", ".join(sorted(retries, key=int))))
    finally:
        process.terminate()
        process.wait(timeout=10)
        shutil.rmtree(folder)


def main():
    in_own_namespace()
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    subprocess.run(["ip", "-6", "route", "add", "local", "2001:db8::/32", "dev", "lo"], check=True)
    print("%d senders, each a /64 of its own, one post each, %d at a time; a new sender's first "
          "correction twice a second." % (SENDERS, AT_ONCE))
    print()
    print("| run | flood posts | posts/s | flood's statuses | new senders | their statuses | over 1 s | "
          "median ms | slowest ms | rows stored |")
    print("|---|---:|---:|---|---:|---|---:|---:|---:|---:|")
    run("two /48s, shipped settings", (SENDERS + 1) // 2, [])
    run("1,000 /48s, room for all (total 1,000,000 an hour)", max(1, SENDERS // 1000),
        ["--corrections-per-hour-total", "1000000"])
    run("1,000 /48s, shipped total (600 an hour)", max(1, SENDERS // 1000), [])


if __name__ == "__main__":
    main()
