#!/usr/bin/env python3
"""tarnwell-site soaked: wrk on /getip and on /json?ip=<random address> for
SECONDS (default 600), correction posts five times a second, and every 30 s
the databases in the data folder swapped for the other of two editions
(each file renamed into place whole) and SIGHUP sent. Every 10 s the site's
resident memory is sampled. At the end: every wrk's count of errors and
non-2xx answers, the posts' statuses (303 or 429 expected, nothing else),
the reloads the site reported, and the memory table, with its spread after
the first minute.

The two editions: the shipped QQWry.dat beside Sixlode.db, and the refreshed
QQWry.db beside Sixlode.db (from out/, as the main job builds them).

Bounded: 64 connections from 127.0.0.1, loopback only, everything under a
temporary folder. SITE_SOAK_CPUS pins the site, SITE_SOAK_WRK_CPUS wrk.

Usage: bench/site_soak.py [SITE_PROGRAM] [SECONDS]
"""
import http.client
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
SITE = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "site", "tarnwell-site"))
SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 600.0
SWAP_SECONDS = 30
SAMPLE_SECONDS = 10
POSTS_A_SECOND = 5

RANDOM_IP_LUA = """math.randomseed(os.time())
request = function()
    local ip = math.random(1, 223) .. "." .. math.random(0, 255) .. "." .. math.random(0, 255) .. "." ..
               math.random(0, 255)
    return wrk.format("GET", "/json?ip=" .. ip)
end
"""


def pinned(variable):
    cpus = os.environ.get(variable)
    return ["taskset", "-c", cpus] if cpus else []


def editions(folder):
    """Two folders, one an edition, each with the files it puts in place."""
    out = os.path.join(ROOT, "out")
    for name in ("QQWry.db", "Sixlode.db"):
        if not os.path.exists(os.path.join(out, name)):
            sys.exit("needs out/%s: run scripts/main-job.sh first" % name)
    sets = {"shipped": [(os.path.join(ROOT, "data", "qqwry.dat"), "QQWry.dat")],
            "refreshed": [(os.path.join(out, "QQWry.db"), "QQWry.db")]}
    made = {}
    for name, files in sets.items():
        made[name] = os.path.join(folder, name)
        os.mkdir(made[name])
        for source, target in files + [(os.path.join(out, "Sixlode.db"), "Sixlode.db")]:
            shutil.copy(source, os.path.join(made[name], target))
    return made


def put_edition(edition, data):
    """Every file of `edition` renamed into `data` whole; the other
    edition's QQWry file taken away."""
    for name in ("QQWry.dat", "QQWry.db"):
        if not os.path.exists(os.path.join(edition, name)) and os.path.exists(os.path.join(data, name)):
            os.remove(os.path.join(data, name))
    for name in os.listdir(edition):
        staged = os.path.join(data, "." + name + ".new")
        shutil.copy(os.path.join(edition, name), staged)
        os.replace(staged, os.path.join(data, name))


def resident_kb(pid):
    with open("/proc/%d/status" % pid) as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))


def main():
    work = tempfile.mkdtemp(prefix="site-soak-")
    try:
        run(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run(work):
    made = editions(work)
    data = os.path.join(work, "data")
    os.mkdir(data)
    put_edition(made["shipped"], data)
    stderr = open(os.path.join(work, "site.err"), "w+")
    site = subprocess.Popen(pinned("SITE_SOAK_CPUS") + [SITE, "--data", data, "--corrections",
                            os.path.join(work, "c.sqlite"), "--listen", "127.0.0.1:0"], stderr=stderr)
    try:
        url = None
        for _ in range(100):
            stderr.seek(0)
            for line in stderr:
                if "listening on " in line:
                    url = line.split("listening on ")[1].strip().rstrip("/")
            if url:
                break
            time.sleep(0.1)
        if not url:
            sys.exit("the site did not start")
        soak(site, url, made, data, work, stderr)
    finally:
        site.terminate()
        site.wait()


def soak(site, url, made, data, work, stderr):
    with open(os.path.join(work, "random_ip.lua"), "w") as script:
        script.write(RANDOM_IP_LUA)
    duration = "%ds" % SECONDS
    wrks = {
        "/getip": subprocess.Popen(pinned("SITE_SOAK_WRK_CPUS") + ["wrk", "-t2", "-c32", "-d", duration, url + "/getip"],
                                   stdout=subprocess.PIPE, text=True),
        "/json?ip=random": subprocess.Popen(pinned("SITE_SOAK_WRK_CPUS") + ["wrk", "-t2", "-c32", "-d", duration, "-s",
                                            os.path.join(work, "random_ip.lua"), url + "/"],
                                            stdout=subprocess.PIPE, text=True),
    }
    posts = {}
    stop = threading.Event()
    address = urllib.parse.urlsplit(url)

    def post():
        n = 0
        while not stop.wait(1.0 / POSTS_A_SECOND):
            n += 1
            body = urllib.parse.urlencode({"start": "198.51.100.%d" % (n % 256), "country": "测试", "local": "浸泡",
                                           "note": "soak %d" % n})
            try:
                connection = http.client.HTTPConnection(address.hostname, address.port, timeout=5)
                connection.request("POST", "/ip/correction", body,
                                   {"Content-Type": "application/x-www-form-urlencoded"})
                status = connection.getresponse().status
                connection.close()
            except OSError as error:
                status = type(error).__name__
            posts[status] = posts.get(status, 0) + 1

    poster = threading.Thread(target=post)
    poster.start()
    start = time.monotonic()
    samples = [(0, resident_kb(site.pid))]
    swaps = 0
    order = ["refreshed", "shipped"]
    while time.monotonic() - start < SECONDS:
        elapsed = time.monotonic() - start
        next_sample = (int(elapsed) // SAMPLE_SECONDS + 1) * SAMPLE_SECONDS
        time.sleep(max(0.0, next_sample - elapsed))
        if next_sample > SECONDS:
            break
        if next_sample % SWAP_SECONDS == 0:
            put_edition(made[order[swaps % 2]], data)
            site.send_signal(signal.SIGHUP)
            swaps += 1
        samples.append((next_sample, resident_kb(site.pid)))
    stop.set()
    poster.join()
    results = {path: wrk.communicate()[0] for path, wrk in wrks.items()}
    time.sleep(0.5)
    stderr.seek(0)
    log = stderr.read()
    reloads = log.count("databases reloaded")
    report(results, posts, swaps, reloads, samples, log)


def report(results, posts, swaps, reloads, samples, log):
    print("%d s; load average at the end: %s." % (SECONDS, " ".join(open("/proc/loadavg").read().split()[:3])))
    print()
    print("| wrk | requests | requests/s | errors and non-2xx |")
    print("|---|---:|---:|---|")
    for path, out in results.items():
        lines = out.splitlines()
        total = next((line.split()[0] for line in lines if "requests in" in line), "?")
        rate = next((line.split()[1] for line in lines if line.startswith("Requests/sec:")), "?")
        errors = "; ".join(line.strip() for line in lines if "Non-2xx" in line or "Socket errors" in line)
        print("| %s | %s | %s | %s |" % (path, total, rate, errors or "none"))
    print()
    print("Posts: %s. Swaps with SIGHUP: %d; reloads the site reported: %d; other lines on its standard error: %d." % (
        ", ".join("%s %d" % (status, count) for status, count in sorted(posts.items(), key=str)), swaps, reloads,
        sum(1 for line in log.splitlines() if "databases reloaded" not in line and "listening on" not in line)))
    print()
    print("| s | resident MB |")
    print("|---:|---:|")
    for second, kb in samples:
        print("| %d | %.1f |" % (second, kb / 1024))
    settled = [kb for second, kb in samples if second >= 60]
    if settled:
        print()
        print("After the first minute: %.1f to %.1f MB (spread %.1f MB, median %.1f MB)." % (
            min(settled) / 1024, max(settled) / 1024, (max(settled) - min(settled)) / 1024,
            statistics.median(settled) / 1024))


if __name__ == "__main__":
    main()
