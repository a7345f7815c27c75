#!/usr/bin/env python3
"""tarnwell-site against hostile clients, with its shipped limits, inside a
network namespace of its own (unshare --net: only its loopback, on which
the clients' addresses are made). Each trial holds its connections for
SECONDS (re-opening those the server closes, as such clients do), while a
normal client from an address of its own asks /getip twice a second and
every answer's time is taken:

  slow headers   5,000 connections from 50 IPv4 addresses (100 each), one
                 header byte each every ~5 s
  one /64        40 addresses of one IPv6 /64, 110 connections each, the same
  idle           10,000 connections from 100 IPv4 addresses that send nothing

Bounded: at most 10,000 connections at once, each closed one opened again a
second later at the soonest, SECONDS per trial (default 30), loopback only. Prints Markdown for docs/benchmarks.md.

Usage: bench/site_hostile.py [SITE_PROGRAM] [SECONDS]
"""
import http.client
import os
import resource
import shutil
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SITE = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "site",
                                                                          "tarnwell-site"))
SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 30.0
PROBE_SOURCE = "127.0.0.9"
TRICKLE_SECONDS = 5.0


def in_own_namespace():
    if os.environ.get("SITE_HOSTILE_NAMESPACE") == "1":
        return
    environment = dict(os.environ, SITE_HOSTILE_NAMESPACE="1")
    os.execvpe("unshare", ["unshare", "--map-root-user", "--net", sys.executable, os.path.abspath(__file__),
                           SITE, str(SECONDS)], environment)


def start_site(folder):
    shutil.copy(os.path.join(HERE, "..", "data", "qqwry.dat"), os.path.join(folder, "QQWry.dat"))
    process = subprocess.Popen([SITE, "--data", folder, "--corrections", os.path.join(folder, "c.sqlite"),
                                "--listen", "127.0.0.1:0", "--listen", "[::1]:0"], stderr=subprocess.PIPE, text=True)
    urls = []
    while len(urls) < 2:
        line = process.stderr.readline()
        if not line:
            raise RuntimeError("the site did not start")
        if "listening on " in line:
            urls.append(line.split("listening on http://")[1].strip().rstrip("/"))
    v4 = urls[0].rsplit(":", 1)
    v6 = urls[1].rsplit(":", 1)
    return process, (v4[0], int(v4[1])), (v6[0].strip("[]"), int(v6[1]))


class Crowd:
    """Connections from given sources to one server address, each either
    silent or sending one header byte every TRICKLE_SECONDS."""

    def __init__(self, target, sources, each, trickle):
        self.target, self.trickle = target, trickle
        self.slots = [(source, None, 0.0) for source in sources for _ in range(each)]
        self.reopened = 0

    def connect(self, source):
        family = socket.AF_INET6 if ":" in source else socket.AF_INET
        connection = socket.socket(family, socket.SOCK_STREAM)
        connection.setblocking(False)
        connection.bind((source, 0))
        try:
            connection.connect(self.target)
        except BlockingIOError:
            pass
        return connection

    def tend(self, now):
        """Opens what is closed, sends what is due; returns how many slots
        are open."""
        for n, (source, connection, due) in enumerate(self.slots):
            if connection is not None:
                try:
                    if connection.recv(4096, socket.MSG_DONTWAIT) == b"":
                        raise ConnectionResetError
                except BlockingIOError:
                    pass
                except OSError:
                    # Closed by the server: opened again a second later.
                    connection.close()
                    self.slots[n] = (source, None, now + 1)
                    self.reopened += 1
                    continue
            if connection is None and now < due:
                continue
            fresh = connection is None
            if fresh:
                try:
                    connection = self.connect(source)
                except OSError:
                    self.slots[n] = (source, None, now + 1)
                    continue
            if self.trickle and (fresh or now >= due):
                try:
                    # A request's start at once; then one byte a period.
                    connection.send(b"GET /getip HTTP/1.1\r\nHost: x\r\nX-Slow: " if fresh else b"a")
                except OSError:
                    pass
                due = now + TRICKLE_SECONDS
            self.slots[n] = (source, connection, due)
        return sum(1 for _, connection, _ in self.slots if connection is not None)

    def close(self):
        for _, connection, _ in self.slots:
            if connection is not None:
                connection.close()


def probe(target):
    started = time.monotonic()
    try:
        connection = http.client.HTTPConnection(*target, timeout=5, source_address=(PROBE_SOURCE, 0))
        connection.request("GET", "/getip")
        response = connection.getresponse()
        ok = response.status == 200 and response.read() == PROBE_SOURCE.encode() + b"\n"
        connection.close()
    except (OSError, http.client.HTTPException):
        ok = False
    return ok, time.monotonic() - started


def trial(name, crowd, v4):
    times, failures = [], 0
    ends = time.monotonic() + SECONDS
    next_probe = time.monotonic()
    peak = 0
    while time.monotonic() < ends:
        peak = max(peak, crowd.tend(time.monotonic()))
        if time.monotonic() >= next_probe:
            ok, seconds = probe(v4)
            times.append(seconds)
            failures += not ok
            next_probe += 0.5
        time.sleep(0.02)
    crowd.close()
    times.sort()
    late = sum(1 for t in times if t > 1.0)
    print("| %s | %d | %d | %d | %d | %d | %.1f | %.1f |" % (
        name, len(crowd.slots), peak, crowd.reopened, len(times), failures + late,
        times[len(times) // 2] * 1000, times[-1] * 1000))
    time.sleep(1)


def main():
    in_own_namespace()
    limit = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
    resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    slash64 = ["2001:db8:1:1::%x" % n for n in range(1, 41)]
    for source in slash64:
        subprocess.run(["ip", "addr", "add", source + "/64", "dev", "lo", "nodad"], check=True)
    folder = tempfile.mkdtemp(prefix="site-hostile-")
    process, v4, v6 = start_site(folder)
    try:
        print("%.0f s a trial, the site's shipped limits; a probe from %s twice a second." % (SECONDS, PROBE_SOURCE))
        print()
        print("| trial | connections | open at most (client side) | closed by the server | probes | "
              "probes failed or over 1 s | probe median ms | probe slowest ms |")
        print("|---|---:|---:|---:|---:|---:|---:|---:|")
        trial("slow headers, 50 addresses x 100",
              Crowd(v4, ["127.0.1.%d" % n for n in range(1, 51)], 100, True), v4)
        trial("slow headers, 40 addresses of one /64 x 110", Crowd(v6, slash64, 110, True), v4)
        trial("idle, 100 addresses x 100", Crowd(v4, ["127.0.2.%d" % n for n in range(1, 101)], 100, False), v4)
    finally:
        process.terminate()
        process.wait(timeout=10)
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
