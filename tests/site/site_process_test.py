#!/usr/bin/env python3
"""tarnwell-site as a real process on 127.0.0.1 and ::1, talked to by real
clients: http.client, raw sockets for what no polite client sends, and the
program's own corrections command. Load stays small: a few hundred
connections at most, a few seconds each.

Environment: SITE, DBCONVERT, QUILLET (programs), QQWRY_DAT (the shipped data).
Run one group: site_process_test.py Endpoints
"""
import concurrent.futures
import http.client
import json
import os
import shutil
import signal
import socket
import sqlite3
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.parse

import html5lib
import prometheus_client.parser

from site_server import Site


def answered_once(connection):
    """Asks once on a connection that is to stay open, so that the site has
    surely taken it: one the kernel has accepted may not be counted yet."""
    connection.sendall(b"GET /getip HTTP/1.1\r\nHost: x\r\n\r\n")
    assert connection.recv(4096).startswith(b"HTTP/1.1 200 ")
    return connection

SITE = os.environ["SITE"]
DBCONVERT = os.environ["DBCONVERT"]
QUILLET = os.environ["QUILLET"]
QQWRY_DAT = os.environ["QQWRY_DAT"]
SIXLODE_DB = os.environ["SIXLODE_DB"]
REFRESHED_QQWRY_DB = os.environ["REFRESHED_QQWRY_DB"]

# Every /json answer has these keys, the fields null where the texts give none.
FIELD_KEYS = ("country_code", "country_name", "continent_code", "province", "province_code", "city", "operator",
              "asn", "as_name")
ANSWER_KEYS = ("ip", "family", "country", "local", "found") + FIELD_KEYS

# What Ostrel sends for 本机外网IP.
WINDOW_HEADERS = {"User-Agent": "ZE/1.11 (WinHttp 5.1; Windows; zh-CN) Vellamo/0", "Connection": "Close"}
BROWSER_ACCEPT = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"


class SiteCase(unittest.TestCase):
    options = ()

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="site-test-")
        shutil.copy(QQWRY_DAT, os.path.join(self.folder, "QQWry.dat"))
        self.site = self.start(*self.options)

    def tearDown(self):
        for site in self.started:
            site.process.kill()
            site.process.wait()
            site.process.stderr.close()
        shutil.rmtree(self.folder)

    def start(self, *options, **keywords):
        if not hasattr(self, "started"):
            self.started = []
        site = Site(SITE, self.folder, *options, **keywords)
        self.started.append(site)
        return site

    def assert_serving(self, site=None):
        status, _, body = (site or self.site).get("/getip")
        self.assertEqual((status, body), (200, b"127.0.0.1\n"))

    def assert_valid_html(self, body):
        parser = html5lib.HTMLParser(strict=True)
        document = parser.parse(body.decode("utf-8"))
        html = document.getroot() if hasattr(document, "getroot") else document
        self.assertEqual(html.get("lang"), "zh-CN")
        return body.decode("utf-8")


class Endpoints(SiteCase):
    def test_getip_answers_the_caller_as_the_windows_expect(self):
        for index, expected in ((0, b"127.0.0.1\n"), (1, b"::1\n")):
            status, headers, body = self.site.get("/getip", headers=WINDOW_HEADERS, index=index)
            self.assertEqual((status, body), (200, expected))
            self.assertEqual(headers["Content-Type"], "text/plain; charset=utf-8")
            self.assertEqual(headers["Connection"].lower(), "close")
        status, headers, body = self.site.request("HEAD", "/getip")
        self.assertEqual((status, body, headers["Content-Length"]), (200, b"", "10"))

    def test_each_endpoint_in_each_form(self):
        cases = [
            ("/", {"Accept": "*/*"}, 200, "text/plain; charset=utf-8", b"127.0.0.1\n"),
            ("/", {}, 200, "text/plain; charset=utf-8", b"127.0.0.1\n"),
            ("/?ip=::ffff:1.2.3.4", {}, 200, "text/plain; charset=utf-8", b"1.2.3.4\n"),
            ("/getip?ip=2001:DB8::1", {}, 200, "text/plain; charset=utf-8", b"2001:db8::1\n"),
            ("/getip?ip=300.1.1.1", {}, 400, "text/plain; charset=utf-8", b"not an IP address\n"),
            ("/nowhere", {}, 404, "text/plain; charset=utf-8", b"404 Not Found\n"),
        ]
        for target, headers, status, content_type, body in cases:
            with self.subTest(target=target, headers=headers):
                answer = self.site.get(target, headers=headers)
                self.assertEqual((answer[0], answer[1]["Content-Type"], answer[2]), (status, content_type, body))
        # Other sites' pages may read the JSON; the rest is for the caller.
        for target, headers, allowed in (("/json", {}, "*"), ("/json?ip=abc", {}, "*"),
                                         ("/getip", {"Accept": "application/json"}, "*"), ("/getip", {}, None),
                                         ("/ip/", {}, None)):
            with self.subTest(target=target, headers=headers):
                self.assertEqual(self.site.get(target, headers=headers)[1].get("Access-Control-Allow-Origin"), allowed)
        # /country: the country text alone, for the caller or ?ip=.
        for target, expected in (("/country?ip=8.8.8.8", "美国"), ("/country?ip=240e::1", "未知数据")):
            status, headers, body = self.site.get(target, headers={"Accept": BROWSER_ACCEPT})
            self.assertEqual((status, headers["Content-Type"]), (200, "text/plain; charset=utf-8"))
            self.assertEqual(body.decode().splitlines(), [json.loads(self.site.get(target.replace(
                "/country", "/json"))[2])["country"]])
            self.assertIn(expected, body.decode())
        self.assertEqual(self.site.get("/country?ip=1.2.3")[:3:2], (400, b"not an IP address\n"))
        status, headers, body = self.site.get("/", headers={"Accept": BROWSER_ACCEPT})
        self.assertEqual((status, headers["Content-Type"]), (200, "text/html; charset=utf-8"))
        self.assertIn('id="result-ip">127.0.0.1<', body.decode())
        status, headers, body = self.site.request("PUT", "/getip")
        self.assertEqual((status, headers["Allow"]), (405, "GET, HEAD"))
        status, headers, body = self.site.get("/ip/correction")
        self.assertEqual((status, headers["Allow"]), (405, "POST"))

    def test_json_answers_and_refuses_only_literal_addresses(self):
        json_accept = {"Accept": "application/json"}
        cases = [
            ("/json?ip=8.8.8.8", {}, 200, {"ip": "8.8.8.8", "family": "IPv4", "found": True}),
            ("/json", {}, 200, {"ip": "127.0.0.1", "family": "IPv4", "found": True}),
            ("/getip?ip=8.8.8.8", json_accept, 200, {"ip": "8.8.8.8", "found": True}),
            ("/?ip=8.8.8.8", json_accept, 200, {"ip": "8.8.8.8", "found": True}),
            # No IPv6 database in this folder: the engine's 未知数据.
            ("/json?ip=240e::1", {}, 200, {"ip": "240e::1", "family": "IPv6", "country": "未知数据",
                                           "local": "", "found": False}),
            ("/json?ip=300.1.1.1", {}, 400, {"error": "not an IP address"}),
            ("/json?ip=1.2.3", {}, 400, {"error": "not an IP address"}),
            ("/json?ip=abc", {}, 400, {"error": "not an IP address"}),
            ("/json?ip=1.2.3.4%20", {}, 400, {"error": "not an IP address"}),
        ]
        for target, headers, status, expected in cases:
            with self.subTest(target=target):
                answer = self.site.get(target, headers=headers)
                self.assertEqual((answer[0], answer[1]["Content-Type"]), (status, "application/json"))
                document = json.loads(answer[2])
                self.assertEqual({key: document[key] for key in expected}, expected)
        document = json.loads(self.site.get("/json?ip=8.8.8.8")[2])
        self.assertEqual(sorted(document), sorted(ANSWER_KEYS))
        self.assertIn("美国", document["country"])

    def test_the_page_reads_what_users_paste_while_json_stays_strict(self):
        browser = {"Accept": BROWSER_ACCEPT}
        for typed, shown in ((" 8.8.8.8 ", "8.8.8.8"), ("\u3000１．２．３．４", "1.2.3.4"), ("[::1]", "::1")):
            with self.subTest(typed=typed):
                status, _, body = self.site.get("/ip/?ip=" + urllib.parse.quote(typed), headers=browser)
                self.assertEqual(status, 200)
                self.assertIn(f'id="result-ip">{shown}<', body.decode())
                self.assertEqual(self.site.get("/json?ip=" + urllib.parse.quote(typed))[0], 400)
        for typed in ("1.2.3.4 5.6.7.8", "::中国", "[1.2.3.4]"):
            with self.subTest(typed=typed):
                self.assertEqual(self.site.get("/ip/?ip=" + urllib.parse.quote(typed), headers=browser)[0], 400)

    def test_an_answer_the_socket_cannot_take_at_once_arrives_whole(self):
        # A pasted text of 3,900 quotes (a request read at once) comes back
        # escaped in the page, some 50 KB; a client that reads slowly through a
        # small window makes the site write it in parts, on a connection that
        # closes and on one kept.
        request = ("GET /ip/?ip=" + '"' * 3900 + " HTTP/1.1\r\nHost: x\r\nAccept: text/html\r\n").encode()
        host, port = self.site.host()
        for close in (True, False):
            with self.subTest(close=close), socket.socket() as connection:
                connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                # Small segments keep the site's send buffer small too (it is
                # sized from them), so that the answer cannot fit it.
                connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_MAXSEG, 536)
                connection.settimeout(10)
                connection.connect((host, port))
                connection.sendall(request + (b"Connection: close\r\n\r\n" if close else b"\r\n"))
                time.sleep(0.5)
                answer = b""
                while b"\r\n\r\n" not in answer:
                    answer += connection.recv(65536)
                head, body = answer.split(b"\r\n\r\n", 1)
                length = int(next(line.split(b":")[1] for line in head.split(b"\r\n")
                                  if line.lower().startswith(b"content-length:")))
                self.assertGreater(length, 40000)
                while len(body) < length:
                    chunk = connection.recv(65536)
                    self.assertTrue(chunk, "closed before the whole body")
                    body += chunk
                self.assertTrue(head.startswith(b"HTTP/1.1 400 "))
                self.assertEqual(len(body), length)
                self.assertIn("不是IP地址", self.assert_valid_html(body))
                if close:
                    self.assertEqual(connection.recv(65536), b"")
                else:
                    connection.sendall(b"GET /getip HTTP/1.1\r\nHost: x\r\n\r\n")
                    self.assertTrue(connection.recv(65536).endswith(b"\r\n\r\n127.0.0.1\n"))

    def test_dual_stack_answers_mapped_peers_as_ipv4(self):
        site = self.start(listen=("[::]:0",))
        port = site.host()[1]
        for host, expected in (("127.0.0.1", b"127.0.0.1\n"), ("::1", b"::1\n")):
            connection = http.client.HTTPConnection(host, port, timeout=5)
            connection.request("GET", "/getip")
            self.assertEqual(connection.getresponse().read(), expected)
            connection.close()

    def test_forwarded_headers_count_only_from_trusted_proxies(self):
        forged = {"X-Forwarded-For": "203.0.113.5, 198.51.100.7", "X-Real-IP": "192.0.2.1",
                  "Forwarded": "for=192.0.2.9"}
        # Not trusted: the headers change nothing.
        self.assertEqual(self.site.get("/getip", headers=forged)[2], b"127.0.0.1\n")
        # nginx's `proxy_set_header X-Real-IP $remote_addr` alone passes the
        # client's own X-Forwarded-For on: only the header named counts.
        for header, answer in (("X-Forwarded-For", b"198.51.100.7\n"), ("X-Real-IP", b"192.0.2.1\n"),
                               ("Forwarded", b"192.0.2.9\n")):
            with self.subTest(header=header):
                options = ("--forwarded-header", header) if header != "X-Forwarded-For" else ()
                proxied = self.start("--trusted-proxy", "127.0.0.0/8", *options)
                self.assertEqual(proxied.get("/getip", headers=forged)[2], answer)
                others = {name: value for name, value in forged.items() if name != header}
                self.assertEqual(proxied.get("/getip", headers=others)[2], b"127.0.0.1\n")
                # ::1 is not in the list: its headers are ignored.
                self.assertEqual(proxied.get("/getip", headers=forged, index=1)[2], b"::1\n")

    def test_access_log_has_one_line_per_request(self):
        log = os.path.join(self.folder, "access.log")
        site = self.start("--access-log", log)
        site.get("/getip", headers={"User-Agent": 'evil" agent\\'})
        site.get("/json?ip=1.2.3.4")
        site.get("/nowhere")
        site.stop()
        with open(log, encoding="ascii") as lines:
            entries = lines.read().splitlines()
        self.assertEqual(len(entries), 3)
        self.assertRegex(entries[0], r'^127\.0\.0\.1 - - \[.+\] "GET /getip HTTP/1\.1" 200 10 "-" "evil\\x22 agent\\x5C"$')
        self.assertIn('"GET /json?ip=1.2.3.4 HTTP/1.1" 200', entries[1])
        self.assertIn('"GET /nowhere HTTP/1.1" 404', entries[2])


class Fields(SiteCase):
    """The structured fields in /json, /city, /asn and the page, over the
    shipped QQWry.dat and the Sixlode.db the converter builds from the
    shipped range lists."""

    # Address, then the fields expected (absent keys: null).
    CASES = (
        ("218.2.2.2", {"country_code": "CN", "country_name": "中国", "continent_code": "AS", "province": "江苏省",
                       "province_code": "CN-JS", "city": "南京市", "operator": "电信"}),
        ("221.130.33.52", {"country_code": "CN", "country_name": "中国", "continent_code": "AS",
                           "province": "北京市", "province_code": "CN-BJ", "city": "北京市", "operator": "移动"}),
        ("8.8.8.8", {"country_code": "US", "country_name": "美国", "continent_code": "NA"}),
        ("192.168.1.1", {}),
        ("240e::1", {"country_code": "CN", "country_name": "中国", "continent_code": "AS", "operator": "电信",
                     "asn": 4134, "as_name": "电信"}),
        ("2001:4860:4860::8888", {"country_code": "US", "country_name": "美国", "continent_code": "NA",
                                  "asn": 15169, "as_name": "Google LLC"}),
        # 6to4 carrying 218.2.2.2 answers from QQWry.dat, and is read as its texts.
        ("2002:da02:202::1", {"country_code": "CN", "country_name": "中国", "continent_code": "AS",
                              "province": "江苏省", "province_code": "CN-JS", "city": "南京市", "operator": "电信"}),
    )

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="site-test-")
        shutil.copy(QQWRY_DAT, os.path.join(self.folder, "QQWry.dat"))
        shutil.copy(SIXLODE_DB, os.path.join(self.folder, "Sixlode.db"))
        self.site = self.start()

    def test_json_carries_the_fields_beside_the_exact_texts(self):
        for ip, expected in self.CASES:
            with self.subTest(ip=ip):
                document = json.loads(self.site.get("/json?ip=" + ip)[2])
                self.assertEqual(sorted(document), sorted(ANSWER_KEYS))
                self.assertEqual({key: document[key] for key in FIELD_KEYS},
                                 {key: expected.get(key) for key in FIELD_KEYS})
                # The texts stay the engine's, as /country gives the first.
                self.assertEqual(self.site.get("/country?ip=" + ip)[2].decode(), document["country"] + "\n")
        # The caller's own answer too: 127.0.0.1 names no place.
        document = json.loads(self.site.get("/json")[2])
        self.assertEqual([document[key] for key in FIELD_KEYS], [None] * len(FIELD_KEYS))

    def test_city_and_asn_answer_one_line_as_country_does(self):
        for ip, expected in self.CASES:
            asn = "AS%d" % expected["asn"] if "asn" in expected else ""
            for path, line in (("/city", expected.get("city", "")), ("/asn", asn)):
                with self.subTest(ip=ip, path=path):
                    # Always plain text, whatever the client accepts.
                    status, headers, body = self.site.get(path + "?ip=" + ip, headers={"Accept": BROWSER_ACCEPT})
                    self.assertEqual((status, headers["Content-Type"], body.decode()),
                                     (200, "text/plain; charset=utf-8", line + "\n"))
                    self.assertNotIn("Access-Control-Allow-Origin", headers)
        for path in ("/city", "/asn"):
            with self.subTest(path=path):
                self.assertEqual(self.site.get(path)[:3:2], (200, b"\n"))
                self.assertEqual(self.site.get(path + "?ip=1.2.3")[:3:2], (400, b"not an IP address\n"))
                self.assertEqual(self.site.request("POST", path)[1]["Allow"], "GET, HEAD")

    def test_a_refreshed_qqwry_db_answers_ipv4_with_its_as(self):
        # QQWry.db is asked before QQWry.dat, and its refreshed ranges carry
        # list texts: read for their AS, for IPv4 and for 6to4 carrying IPv4.
        shutil.copy(REFRESHED_QQWRY_DB, os.path.join(self.folder, "QQWry.db"))
        self.site.process.send_signal(signal.SIGHUP)
        for _ in range(100):
            if self.site.get("/asn?ip=161.33.6.240")[2] != b"\n":
                break
            time.sleep(0.1)
        for ip in ("161.33.6.240", "2002:a121:6f0::1"):
            with self.subTest(ip=ip):
                self.assertEqual(self.site.get("/asn?ip=" + ip)[2], b"AS31898\n")
                document = json.loads(self.site.get("/json?ip=" + ip)[2])
                self.assertEqual((document["local"], document["country_code"], document["asn"], document["as_name"]),
                                 ("AS31898 Oracle Corporation", "JP", 31898, "Oracle Corporation"))

    def test_the_page_shows_the_fields_it_has(self):
        browser = {"Accept": BROWSER_ACCEPT}
        for ip, shown, hidden in (
                ("218.2.2.2", {"province": "江苏省", "city": "南京市", "operator": "电信"}, ("as",)),
                ("240e::1", {"operator": "电信", "as": "AS4134 电信"}, ("province", "city")),
                ("192.168.1.1", {}, ("province", "city", "operator", "as"))):
            with self.subTest(ip=ip):
                status, _, body = self.site.get("/ip/?ip=" + ip, headers=browser)
                self.assertEqual(status, 200)
                page = self.assert_valid_html(body)
                for name, text in shown.items():
                    self.assertIn(f'id="result-{name}">{text}<', page)
                for name in hidden:
                    self.assertNotIn(f'id="result-{name}"', page)


class Page(SiteCase):
    def test_pages_are_valid_html5_in_chinese_without_script_or_outside_assets(self):
        pages = [
            ("/ip/", 200),
            ("/ip/?ip=8.8.8.8", 200),
            ("/ip/?ip=%3Cscript%3Ealert(1)%3C/script%3E", 400),
            ("/ip/?ip=%ff%fe%00", 400),
            ("/ip/thanks", 200),
        ]
        for target, status in pages:
            with self.subTest(target=target):
                answer = self.site.get(target)
                self.assertEqual(answer[0], status)
                html = self.assert_valid_html(answer[2])
                self.assertNotIn("<script", html)
                self.assertIn('name="viewport"', html)
                self.assertNotRegex(html, r'(src|href)="(https?:)?//(?!db-ip\.com)')
                self.assertIn("script-src", answer[1]["Content-Security-Policy"].replace("default-src 'none'",
                                                                                           "script-src"))
        html = self.site.get("/ip/?ip=%3Cscript%3Ealert(1)%3C/script%3E")[2].decode()
        self.assertIn("&lt;script&gt;alert(1)&lt;/script&gt;", html)

    def test_page_shows_the_answer_the_databases_and_the_forms(self):
        html = self.site.get("/ip/?ip=8.8.8.8")[2].decode()
        for fragment in ['id="result-ip">8.8.8.8<', 'id="result-country">美国', 'id="lookup-form"',
                         'name="ip"', 'id="correction-form" method="post" action="/ip/correction"',
                         "<td>qqwry.dat</td><td>547698</td><td>纯真网络 2024年01月17日IP数据</td>",
                         "请告知我们错误的IP地址、新IP地址,以便及时更新,谢谢!"]:
            self.assertIn(fragment, html)

    def test_refused_correction_page_refills_the_form_escaped(self):
        status, _, body = self.site.post_correction({"start": "300.1.1.1", "country": '"><script>x</script>'})
        self.assertEqual(status, 400)
        html = self.assert_valid_html(body)
        self.assertIn("IP地址或网段不正确", html)
        self.assertIn('value="&quot;&gt;&lt;script&gt;x&lt;/script&gt;"', html)
        self.assertEqual(self.site.corrections("list", "all"), "")


class HostileRequests(SiteCase):
    options = ("--max-body-bytes", "4096")

    def test_each_is_refused_at_once_and_the_server_keeps_serving(self):
        big = b"a" * (1 << 20)
        cases = [
            ("overlong request line", b"GET /" + b"a" * 20000 + b" HTTP/1.1\r\nHost: x\r\n\r\n", 414),
            ("1 MiB header", b"GET /getip HTTP/1.1\r\nHost: x\r\nX-Big: " + big + b"\r\n\r\n", 431),
            ("bad percent-encoding", b"GET /json?ip=%zz%4 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 400),
            ("NUL in ip", b"GET /json?ip=1.2.3.4%00 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 400),
            ("invalid UTF-8 in ip", b"GET /json?ip=%ff%fe1.2.3.4 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 400),
            ("script in ip", b"GET /ip/?ip=<script> HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 400),
            ("path traversal", b"GET /../../etc/passwd HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404),
            ("encoded traversal", b"GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
             404),
            ("traversal to an endpoint", b"GET /ip/../getip HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404),
            ("body over the limit", b"POST /ip/correction HTTP/1.1\r\nHost: x\r\nContent-Type: "
             b"application/x-www-form-urlencoded\r\nContent-Length: 5000\r\n\r\n" + b"a" * 5000, 413),
            ("form in another type", b"POST /ip/correction HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n"
             b"Content-Length: 3\r\nConnection: close\r\n\r\nabc", 415),
            ("HTTP/0.9", b"GET /getip\r\n", 400),
            ("HTTP/0.9 with a blank line", b"GET /getip\r\n\r\n", 400),
            ("HTTP/1.1 without Host", b"GET /getip HTTP/1.1\r\n\r\n", 400),
            ("a version from the future", b"GET /getip HTTP/2.0\r\n\r\n", 505),
            ("text after the version", b"GET /getip HTTP/1.1 x\r\nHost: x\r\n\r\n", 400),
        ] + [(method, method.encode() + b" /getip HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 405)
             for method in ("POST", "PUT", "DELETE", "PATCH", "OPTIONS", "TRACE", "CONNECT", "PROPFIND", "get")]
        for name, request, status in cases:
            with self.subTest(name):
                started = time.monotonic()
                answer = self.site.raw(request)
                self.assertLess(time.monotonic() - started, 2.5)
                self.assertTrue(answer.startswith(b"HTTP/1.1 %d " % status), answer[:60])
                if status == 405:
                    self.assertIn(b"\r\nAllow: GET, HEAD\r\n", answer)
                self.assertNotIn(b"<script>", answer)
                self.assert_serving()

    def test_ambiguous_framing_is_refused_once_and_closed(self):
        form = b"POST /ip/correction HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        body = b"start=1.2.3.4&country=x"
        smuggled = b"GET /json?ip=6.6.6.6 HTTP/1.1\r\nHost: x\r\n\r\n"
        chunked = b"17\r\n" + body + b"\r\n0\r\n\r\n"
        cases = [
            ("two lengths", form + b"Content-Length: 23\r\nContent-Length: %d\r\n\r\n" % (23 + len(smuggled))
             + body + smuggled, 400),
            ("length and chunked", form + b"Content-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked
             + smuggled, 400),
            ("blank before the colon", form + b"Transfer-Encoding : chunked\r\n\r\n" + chunked + smuggled, 400),
            ("two Host headers", b"GET /getip HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n" + smuggled, 400),
            ("unknown coding", form + b"Transfer-Encoding: xchunked\r\n\r\n" + chunked + smuggled, 501),
            ("chunked not last", form + b"Transfer-Encoding: chunked, identity\r\n\r\n" + body + smuggled, 400),
            ("encoded NUL in the path", b"GET /getip%00.html HTTP/1.1\r\nHost: x\r\n\r\n" + smuggled, 400),
            ("raw NUL in the path", b"GET /getip\x00.html HTTP/1.1\r\nHost: x\r\n\r\n" + smuggled, 400),
            ("no Host in HTTP/1.1", b"GET /getip HTTP/1.1\r\n\r\n" + smuggled, 400),
        ] + [("length " + length.decode(), form + b"Content-Length: " + length + b"\r\n\r\n" + body + smuggled, 400)
             for length in (b"-1", b"+23", b"23, 23")]
        for name, request, status in cases:
            with self.subTest(name):
                answer = self.site.raw(request, timeout=5)
                # One well-formed answer, then the close: nothing after the
                # refused head is read as a request.
                self.assertTrue(answer.startswith(b"HTTP/1.1 %d " % status), answer[:60])
                self.assertEqual(answer.count(b"HTTP/1.1 "), 1, answer)
                self.assertIn(b"\r\nConnection: close\r\n", answer)
                self.assertNotIn(b"6.6.6.6", answer)
        self.assertEqual(self.site.corrections("list", "all"), "")
        self.assert_serving()

    def test_absolute_form_targets_are_answered(self):
        answer = self.site.raw(b"GET http://example.org/getip HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        self.assertTrue(answer.startswith(b"HTTP/1.1 200 "), answer[:60])
        self.assertTrue(answer.endswith(b"\r\n\r\n127.0.0.1\n"), answer)
        # The page's commands name the host of the target, which stands for Host.
        answer = self.site.raw(b"GET http://example.org:8080/ip/ HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        self.assertIn(b">curl example.org:8080/getip<", answer)

    def test_garbage_is_never_answered_as_a_request(self):
        # A first line that cannot be split into method, target and version
        # gets a 400 and the close, never an answer as a request.
        for garbage in (b"hello\r\n\r\n", b"garbage GET /getip HTTP/1.1\r\nHost: x\r\n\r\n",
                        b"\x16\x03\x01\x00\x05hello\r\n\r\n"):
            with self.subTest(garbage=garbage):
                answer = self.site.raw(garbage)
                self.assertFalse(answer.startswith(b"HTTP/1.1 2"), answer[:60])
                self.assert_serving()

    def test_chunked_body_over_the_limit_is_cut_off(self):
        host, port = self.site.host()
        with socket.create_connection((host, port), timeout=5) as connection:
            connection.sendall(b"POST /ip/correction HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
                               b"Content-Type: application/x-www-form-urlencoded\r\n\r\n")
            answer = b""
            try:
                for _ in range(64):
                    connection.sendall(b"400\r\n" + b"a" * 0x400 + b"\r\n")
                    time.sleep(0.005)
            except OSError:
                pass
            try:
                while chunk := connection.recv(65536):
                    answer += chunk
            except (socket.timeout, ConnectionResetError):
                pass
        # Refused and closed well before the 64 KiB were all read.
        self.assertFalse(answer.startswith(b"HTTP/1.1 2") or answer.startswith(b"HTTP/1.1 3"), answer[:60])
        self.assertEqual(self.site.corrections("list", "all"), "")
        self.assert_serving()


class SlowClients(SiteCase):
    options = ("--max-connections-per-address", "600", "--idle-timeout", "4")

    def test_five_hundred_trickling_clients_leave_others_served(self):
        host, port = self.site.host()
        slow = []
        for _ in range(500):
            connection = socket.create_connection((host, port), timeout=5)
            connection.sendall(b"GET /getip HTTP/1.1\r\nHost: x\r\nX-Slow: ")
            slow.append(connection)
        worst = 0.0
        ends = time.monotonic() + 8
        while time.monotonic() < ends:
            for connection in slow:
                connection.sendall(b"a")  # one byte every two seconds, inside the idle limit
            for _ in range(4):
                started = time.monotonic()
                status, _, body = self.site.get("/getip", source="127.0.0.2", timeout=5)
                worst = max(worst, time.monotonic() - started)
                self.assertEqual((status, body), (200, b"127.0.0.2\n"))
            time.sleep(2)
        for connection in slow:
            connection.close()
        # A functional bound, generous for a loaded machine: not answered
        # only after the trickling clients.
        self.assertLess(worst, 2.0)

    def test_a_trickled_head_is_cut_off_at_its_deadline(self):
        site = self.start("--header-timeout", "2", "--idle-timeout", "30")
        host, port = site.host()
        with socket.create_connection((host, port), timeout=5) as connection:
            connection.sendall(b"GET /getip HTTP/1.1\r\nHost: x\r\nX-Slow: ")
            closed = False
            # Each byte well inside the idle timeout: only a deadline for the
            # whole head ends it, long before the 60 bytes are sent.
            for _ in range(60):
                try:
                    connection.sendall(b"a")
                    connection.settimeout(0.5)
                    closed = connection.recv(100) == b""
                except socket.timeout:
                    continue
                except OSError:
                    closed = True
                if closed:
                    break
            self.assertTrue(closed)
        self.assert_serving(site)

    def test_a_full_server_closes_the_idlest_for_a_new_client(self):
        site = self.start("--max-connections", "6")
        host, port = site.host()
        idle = [socket.create_connection((host, port), timeout=5) for _ in range(9)]
        # Three past the limit, each let in by closing one that waited, and
        # a client with a request still answered.
        self.assertEqual(site.get("/getip", source="127.0.0.2")[2], b"127.0.0.2\n")
        closed = 0
        for connection in idle:
            connection.settimeout(1)
            try:
                closed += connection.recv(10) == b""
            except (socket.timeout, ConnectionResetError):
                pass
            connection.close()
        self.assertGreaterEqual(closed, 3)

    def test_a_server_full_of_trickling_heads_still_takes_a_client(self):
        site = self.start("--max-connections", "4", "--header-timeout", "60", "--idle-timeout", "60")
        host, port = site.host()
        slow = [socket.create_connection((host, port), timeout=5) for _ in range(4)]
        for connection in slow:
            connection.sendall(b"GET /getip HTTP/1.1\r\nHost: x\r\nX-Slow: ")
        # None waits idle: the one whose head has come in the longest makes
        # room, each time.
        for n in range(2):
            self.assertEqual(site.get("/getip", source="127.0.0.2")[2], b"127.0.0.2\n")
        for connection in slow:
            connection.close()

    def test_limits_per_address_and_for_silence(self):
        site = self.start("--max-connections-per-address", "4", "--idle-timeout", "2")
        host, port = site.host()
        held = [answered_once(socket.create_connection((host, port), timeout=5)) for _ in range(4)]
        # The fifth from the same address is closed unanswered; another
        # address is still served.
        self.assertEqual(site.raw(b"GET /getip HTTP/1.1\r\nHost: x\r\n\r\n", timeout=3), b"")
        self.assertEqual(site.get("/getip", source="127.0.0.3")[2], b"127.0.0.3\n")
        # A silent connection is closed once the idle limit passes.
        held[0].settimeout(6)
        started = time.monotonic()
        self.assertEqual(held[0].recv(10), b"")
        self.assertLess(time.monotonic() - started, 5.5)
        for connection in held:
            connection.close()


class ClientLimits(SiteCase):
    """Run in a network namespace of its own (unshare --net), whose loopback
    holds addresses of several IPv6 /64s and /48s."""
    SOURCES = ["2001:db8:1:1::%d" % n for n in range(1, 7)] + ["2001:db8:1:%d::1" % n for n in range(2, 9)] + \
        ["2001:db8:2:1::1"]
    options = ("--max-connections-per-address", "3", "--max-connections-per-48", "5")

    @classmethod
    def setUpClass(cls):
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
        for source in cls.SOURCES:
            subprocess.run(["ip", "addr", "add", source + "/64", "dev", "lo", "nodad"], check=True)

    def hold(self, source, count, site=None):
        host, port = (site or self.site).host(1)
        held = []
        for _ in range(count):
            connection = socket.socket(socket.AF_INET6)
            connection.settimeout(5)
            connection.bind((source, 0))
            connection.connect((host, port))
            held.append(answered_once(connection))
        self.addCleanup(lambda: [connection.close() for connection in held])
        return held

    def answered(self, source, site=None):
        try:
            status, _, body = (site or self.site).get("/getip", index=1, source=source)
        except (OSError, http.client.HTTPException):
            return False  # refused: closed unanswered
        return status == 200 and body == source.encode() + b"\n"

    def refused(self, source, site=None):
        return (site or self.site).raw(b"GET /getip HTTP/1.1\r\nHost: x\r\n\r\n", timeout=3, source=source,
                                       index=1) == b""

    def test_one_slash_64_is_one_client_and_a_slash_48_has_a_wider_budget(self):
        # Three from one address of a /64 fill it: its other addresses are refused.
        self.hold("2001:db8:1:1::1", 3)
        for source in ("2001:db8:1:1::1", "2001:db8:1:1::2", "2001:db8:1:1::6"):
            self.assertTrue(self.refused(source), source)
        # Other /64s of the /48 take the two left of its five.
        self.hold("2001:db8:1:2::1", 2)
        self.assertTrue(self.refused("2001:db8:1:3::1"))
        # Another /48, and IPv4, are not touched.
        self.assertTrue(self.answered("2001:db8:2:1::1"))
        self.assertTrue(self.site.get("/getip", source="127.0.0.2")[2] == b"127.0.0.2\n")
        self.assertGreaterEqual(self.metrics_refused(), 4)
        self.assertEqual([line for line in self.site.messages if "listening on" not in line], [])

    def test_closed_connections_give_their_place_back(self):
        held = self.hold("2001:db8:1:1::1", 3)
        self.assertTrue(self.refused("2001:db8:1:1::2"))
        for connection in held:
            connection.close()
        deadline = time.monotonic() + 10
        while not self.answered("2001:db8:1:1::2"):
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.05)

    def test_a_trusted_proxy_is_not_limited_as_one_client(self):
        site = self.start("--max-connections-per-address", "3", "--trusted-proxy", "2001:db8:1:1::/64")
        self.hold("2001:db8:1:1::1", 20, site=site)
        self.assertTrue(self.answered("2001:db8:1:1::1", site=site))

    def metrics_refused(self):
        for line in self.site.get("/metrics")[2].decode().splitlines():
            if line.startswith("tarnwell_site_connections_refused_total "):
                return float(line.split()[1])
        return 0


class Corrections(SiteCase):
    options = ("--corrections-per-hour", "5")

    def rows(self, store=None):
        with sqlite3.connect(store or self.site.store) as db:
            self.assertEqual(db.execute("PRAGMA integrity_check").fetchone(), ("ok",))
            return db.execute("SELECT start, \"end\", country, local, note, client FROM corrections").fetchall()

    def test_a_flood_is_refused_and_loses_nothing_stored(self):
        self.assertEqual(self.site.post_correction({"start": "1.2.3.0/24", "country": "前", "note": "before"},
                                                   source="127.0.0.9")[0], 303)
        statuses = [self.site.post_correction({"start": "1.2.3.4", "country": "中国", "note": str(i)})[0]
                    for i in range(20)]
        self.assertEqual(statuses, [303] * 5 + [429] * 15)
        rows = self.rows()
        self.assertEqual(rows[0], ("1.2.3.0", "1.2.3.255", "前", "", "before", "127.0.0.9"))
        self.assertEqual([row[4] for row in rows[1:]], ["0", "1", "2", "3", "4"])
        status, headers, body = self.site.post_correction({"start": "1.2.3.4", "country": "中国"})
        # Five an hour: a token returns 720 s after the last was taken.
        self.assertEqual(status, 429)
        self.assertIn(int(headers["Retry-After"]), range(700, 721))
        self.assertIn("秒后再试", body.decode())

    def test_a_flood_from_many_networks_leaves_room_for_new_senders(self):
        site = self.start("--trusted-proxy", "127.0.0.1/32", "--corrections-per-hour", "2",
                          "--corrections-per-hour-per-48", "6", "--corrections-per-hour-total", "20",
                          "--remembered-senders", "64")

        def post(sender):
            return site.request("POST", "/ip/correction", body=b"start=1.2.3.4&country=%E6%B4%AA",
                                headers={"Content-Type": "application/x-www-form-urlencoded",
                                         "X-Forwarded-For": sender})[0]

        # 400 /64s of one /48, far more than the limiter remembers: the /48
        # stops them after its six.
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            flood = list(pool.map(post, ("2001:db8:1:%x::1" % n for n in range(400))))
        self.assertEqual((flood.count(303), flood.count(429)), (6, 394))
        # Newcomers after the flood are let in, each with its own budget.
        self.assertEqual([post(sender) for sender in ("2001:db8:2::1", "2001:db8:2::2", "2001:db8:2::3",
                                                      "192.0.2.1")], [303, 303, 429, 303])
        # Senders from many /48s: everyone together stores no more than 20.
        spread = [post("2001:db8:%x::1" % (0x100 + n)) for n in range(40)]
        self.assertEqual(spread.count(303), 20 - 9)
        self.assertEqual(len(self.rows(site.store)), 20)

    def test_thanks_only_after_the_row_is_stored(self):
        status, headers, _ = self.site.post_correction(
            {"start": "2001:db8::/48", "end": "", "country": "文档", "local": "示例, \"网络\"", "note": "说明\n第二行"})
        self.assertEqual((status, headers["Location"]), (303, "/ip/thanks"))
        self.assertEqual(self.rows(), [("2001:db8::", "2001:db8:0:ffff:ffff:ffff:ffff:ffff", "文档",
                                        "示例, \"网络\"", "说明\n第二行", "127.0.0.1")])

    def test_a_body_held_back_for_100_continue_is_asked_for(self):
        body = urllib.parse.urlencode({"start": "1.2.3.4", "country": "中", "note": "n" * 400}).encode()
        host, port = self.site.host()
        with socket.create_connection((host, port), timeout=5) as connection:
            connection.sendall(b"POST /ip/correction HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
                               b"Content-Type: application/x-www-form-urlencoded\r\nConnection: close\r\n"
                               b"Content-Length: %d\r\n\r\n" % len(body))
            self.assertEqual(connection.recv(25), b"HTTP/1.1 100 Continue\r\n\r\n")
            connection.sendall(body)
            answer = b""
            while chunk := connection.recv(65536):
                answer += chunk
        self.assertTrue(answer.startswith(b"HTTP/1.1 303 "), answer[:60])
        self.assertEqual(len(self.rows()), 1)

    def test_concurrent_writers_all_land(self):
        store = os.path.join(self.folder, "concurrent.sqlite")
        site = self.start("--corrections-per-hour", "1000", "--corrections-per-hour-total", "1000",
                          "--corrections", store)

        def writer(number):
            source = "127.0.1.%d" % (number + 1)
            return [site.post_correction({"start": "10.%d.%d.0/24" % (number, i), "country": "并发",
                                          "note": "%d-%d" % (number, i)}, source=source)[0] for i in range(10)]

        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            statuses = [status for batch in pool.map(writer, range(8)) for status in batch]
        self.assertEqual(statuses, [303] * 80)
        notes = sorted(row[4] for row in self.rows(store))
        self.assertEqual(notes, sorted("%d-%d" % (n, i) for n in range(8) for i in range(10)))

    def test_kill_during_a_burst_keeps_every_thanked_row(self):
        store = os.path.join(self.folder, "burst.sqlite")
        site = self.start("--corrections-per-hour", "100000", "--corrections-per-hour-total", "100000000",
                          "--corrections", store)
        thanked = []
        lock = threading.Lock()
        stop = threading.Event()

        def writer(number):
            i = 0
            while not stop.is_set():
                note = "%d-%d" % (number, i)
                i += 1
                try:
                    status = site.post_correction({"start": "1.1.1.1", "country": "并发", "note": note},
                                                  source="127.0.2.%d" % (number + 1))[0]
                except OSError:
                    return
                if status == 303:
                    with lock:
                        thanked.append(note)

        threads = [threading.Thread(target=writer, args=(n,)) for n in range(6)]
        for thread in threads:
            thread.start()
        time.sleep(1.5)
        site.process.kill()
        site.process.wait()
        stop.set()
        for thread in threads:
            thread.join()
        self.assertGreater(len(thanked), 20)
        stored = {row[4] for row in self.rows(store)}
        self.assertEqual(set(thanked) - stored, set())

    def test_accepted_corrections_become_myip_dbf(self):
        site = self.start("--corrections-per-hour", "100")
        for fields in ({"start": "1.2.3.0", "end": "1.2.3.255", "country": "纠错国", "local": "纠错网, 带逗号"},
                       {"start": "2001:db8::/32", "country": "纠错六", "local": "带\"引号\""},
                       {"start": "5.6.7.8", "country": "被拒", "local": ""}):
            self.assertEqual(site.post_correction(fields)[0], 303)
        listed = site.corrections("list").splitlines()
        self.assertEqual([line.split("\t")[:2] for line in listed], [["1", "new"], ["2", "new"], ["3", "new"]])
        site.corrections("accept", "1", "2")
        site.corrections("reject", "3")
        self.assertEqual(site.corrections("list"), "")
        self.assertEqual(len(site.corrections("list", "all").splitlines()), 3)
        failed = subprocess.run([SITE, "corrections", "--corrections", site.store, "accept", "99"],
                                capture_output=True, text=True)
        self.assertEqual(failed.returncode, 1)

        csv = site.corrections("export")
        self.assertEqual(csv.splitlines()[0], "start,end,country,local")
        self.assertNotIn("被拒", csv)
        work = os.path.join(self.folder, "convert")
        os.mkdir(work)
        with open(os.path.join(work, "accepted.csv"), "w", encoding="utf-8") as out:
            out.write(csv)
        subprocess.run([DBCONVERT, "--myip", "accepted.csv", "-o", "MyIP.dbf"], cwd=work, check=True,
                       capture_output=True)
        shutil.copy(QUILLET, work)
        answer = subprocess.run([os.path.join(work, os.path.basename(QUILLET)), "1.2.3.9", "2001:db8:5::1"],
                                capture_output=True, text=True, check=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
        self.assertIn("地址: 纠错国 纠错网, 带逗号", answer.stdout)
        self.assertIn("地址: 纠错六 带\"引号\"", answer.stdout)

    def test_forged_rows_and_formulas_go_nowhere(self):
        site = self.start("--corrections-per-hour", "100")
        forged = "x\n9\taccepted\t2026-01-01T00:00:00Z\t127.0.0.1\t8.8.8.0\t8.8.8.255\t美国\t\tok"
        self.assertEqual(site.post_correction({"start": "1.2.3.4", "country": "中国", "note": forged})[0], 303)
        for fields in ({"start": "1.2.3.4", "country": "=HYPERLINK(\"http://x\")"},
                       {"start": "1.2.3.4", "country": "中国", "local": "@SUM(A1)"}):
            status, _, body = site.post_correction(fields)
            self.assertEqual(status, 400)
            self.assertIn("不能以 = + - @ 开头", body.decode())
        listed = site.corrections("list", "all").splitlines()
        self.assertEqual(len(listed), 1)
        self.assertEqual(listed[0].split("\t")[8], forged.replace("\n", "\\n").replace("\t", "\\t"))
        # A row stored before the form refused formulas is exported as text.
        with sqlite3.connect(site.store) as db:
            db.execute("INSERT INTO corrections (client, start, \"end\", country, local, note, status) VALUES "
                       "('127.0.0.1', '1.2.3.0', '1.2.3.255', '=1+1', '+cmd', '', 'accepted')")
        db.close()
        self.assertEqual(site.corrections("export").splitlines()[1], "1.2.3.0,1.2.3.255,'=1+1,'+cmd")

    def test_list_and_export_read_a_store_they_may_not_write(self):
        store_folder = os.path.join(self.folder, "service")
        os.mkdir(store_folder)
        store = os.path.join(store_folder, "corrections.sqlite")
        site = self.start("--corrections", store)
        self.assertEqual(site.post_correction({"start": "1.2.3.4", "country": "只读"})[0], 303)
        site.store = store
        site.corrections("accept", "1")
        self.assertEqual(site.stop(), 0)
        self.assertEqual(sorted(os.listdir(store_folder)), ["corrections.sqlite"])
        os.chmod(store, 0o444)
        os.chmod(store_folder, 0o555)
        os.chmod(self.folder, 0o755)
        # Root writes anywhere: the command then runs as nobody, as an
        # operator without the service's rights would.
        as_reader = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] if os.geteuid() == 0 else []
        try:
            for action, expected in (("list", "\t只读\t"), ("export", "1.2.3.4,1.2.3.4,只读,")):
                with self.subTest(action):
                    done = subprocess.run(as_reader + [SITE, "corrections", "--corrections", store, action]
                                          + (["all"] if action == "list" else []),
                                          capture_output=True, text=True)
                    self.assertEqual((done.returncode, done.stderr), (0, ""))
                    self.assertIn(expected, done.stdout)
            refused = subprocess.run(as_reader + [SITE, "corrections", "--corrections", store, "reject", "1"],
                                     capture_output=True, text=True)
            self.assertEqual(refused.returncode, 1)
            self.assertEqual(sorted(os.listdir(store_folder)), ["corrections.sqlite"])
        finally:
            os.chmod(store_folder, 0o755)


class Reload(SiteCase):
    options = ("--threads", "2")

    def test_requests_keep_succeeding_through_sighup_with_a_changed_database(self):
        work = os.path.join(self.folder, "myip")
        os.mkdir(work)
        with open(os.path.join(work, "mine.csv"), "w", encoding="utf-8") as out:
            out.write("8.8.8.0,8.8.8.255,重载测试,新数据\n")
        subprocess.run([DBCONVERT, "--myip", "mine.csv", "-o", "MyIP.dbf"], cwd=work, check=True,
                       capture_output=True)
        myip = os.path.join(work, "MyIP.dbf")
        target = os.path.join(self.folder, "MyIP.dbf")

        answers, failures = [], []
        stop = threading.Event()

        def client():
            while not stop.is_set():
                try:
                    status, _, body = self.site.get("/json?ip=8.8.8.8")
                    if status != 200:
                        failures.append(status)
                    else:
                        answers.append(json.loads(body)["country"])
                except OSError as error:
                    failures.append(repr(error))

        threads = [threading.Thread(target=client) for _ in range(4)]
        for thread in threads:
            thread.start()
        for cycle in range(6):
            if cycle % 2 == 0:
                shutil.copy(myip, target)
            else:
                os.remove(target)
            self.site.process.send_signal(signal.SIGHUP)
            time.sleep(0.5)
        shutil.copy(myip, target)
        self.site.process.send_signal(signal.SIGHUP)
        time.sleep(0.5)
        stop.set()
        for thread in threads:
            thread.join()
        self.assertEqual(failures, [])
        self.assertGreater(len(answers), 50)
        self.assertIn("重载测试", answers)
        self.assertTrue(any("美国" in answer for answer in answers))
        self.assertEqual(json.loads(self.site.get("/json?ip=8.8.8.8")[2])["country"], "重载测试")
        self.assertEqual(sum("databases reloaded" in line for line in self.site.messages), 7)
        self.assertEqual(self.site.stop(), 0)


class Operations(SiteCase):
    def metrics(self, site=None):
        status, headers, body = (site or self.site).get("/metrics")
        self.assertEqual((status, headers["Content-Type"]), (200, "text/plain; version=0.0.4; charset=utf-8"))
        samples = {}
        for family in prometheus_client.parser.text_string_to_metric_families(body.decode()):
            for sample in family.samples:
                samples[(sample.name, tuple(sorted(sample.labels.items())))] = sample.value
        return samples

    def test_health_and_metrics_count_what_happened(self):
        self.assertEqual(self.site.get("/healthz")[:3:2], (200, b"ok\n"))
        for target in ("/getip", "/getip", "/json?ip=8.8.8.8", "/country?ip=8.8.8.8", "/nowhere"):
            self.site.get(target)
        self.assertEqual(self.site.post_correction({"start": "1.2.3.4", "country": "中国"})[0], 303)
        self.assertEqual(self.site.post_correction({"start": "300.1.1.1", "country": "中国"})[0], 400)
        self.site.process.send_signal(signal.SIGHUP)
        while not any("databases reloaded" in line for line in self.site.messages):
            time.sleep(0.05)
        samples = self.metrics()
        expected = {
            ("tarnwell_site_requests_total", (("endpoint", "/getip"), ("status", "200"))): 2,
            ("tarnwell_site_requests_total", (("endpoint", "/json"), ("status", "200"))): 1,
            ("tarnwell_site_requests_total", (("endpoint", "/country"), ("status", "200"))): 1,
            ("tarnwell_site_requests_total", (("endpoint", "other"), ("status", "404"))): 1,
            ("tarnwell_site_requests_total", (("endpoint", "/ip/correction"), ("status", "303"))): 1,
            ("tarnwell_site_requests_total", (("endpoint", "/healthz"), ("status", "200"))): 1,
            ("tarnwell_site_lookups_total", ()): 2,
            ("tarnwell_site_corrections_total", (("result", "stored"),)): 1,
            ("tarnwell_site_corrections_total", (("result", "invalid"),)): 1,
            ("tarnwell_site_corrections_total", (("result", "limited"),)): 0,
            ("tarnwell_site_reloads_total", ()): 1,
            ("tarnwell_site_database_records", (("database", "qqwry.dat"),)): 547698,
            ("tarnwell_site_database_info", (("database", "qqwry.dat"), ("edition", "纯真网络 2024年01月17日IP数据"))): 1,
        }
        self.assertEqual({key: samples.get(key) for key in expected}, expected)

        # Without a database the site still answers, but is not healthy.
        os.remove(os.path.join(self.folder, "QQWry.dat"))
        self.site.process.send_signal(signal.SIGHUP)
        deadline = time.monotonic() + 10
        while self.site.get("/healthz")[0] != 503 and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(self.site.get("/healthz")[0], 503)
        self.assertNotIn(("tarnwell_site_database_records", (("database", "qqwry.dat"),)), self.metrics())

    def test_metrics_exist_only_for_their_readers(self):
        self.assertEqual(self.site.get("/metrics", source="127.0.0.2")[0], 200)
        site = self.start("--metrics-from", "127.0.0.2/32")
        self.assertEqual(site.get("/metrics", source="127.0.0.2")[0], 200)
        status, _, body = site.get("/metrics")
        self.assertEqual((status, body), (404, b"404 Not Found\n"))
        self.assertEqual(site.get("/metrics", index=1)[0], 404)

    def test_refused_connections_are_counted_not_written(self):
        site = self.start("--max-connections-per-address", "3")
        host, port = site.host()
        held = [answered_once(socket.create_connection((host, port), timeout=5)) for _ in range(3)]
        for _ in range(20):
            self.assertEqual(site.raw(b"GET /getip HTTP/1.1\r\nHost: x\r\n\r\n", timeout=3), b"")
        for connection in held:
            connection.close()
        deadline = time.monotonic() + 10
        while self.metrics(site)[("tarnwell_site_connections_refused_total", ())] < 20:
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.05)
        self.assertEqual([line for line in site.messages if "listening on" not in line], [])

    def test_sighup_reopens_the_access_log_after_a_rename(self):
        log = os.path.join(self.folder, "access.log")
        site = self.start("--access-log", log)
        site.get("/getip?ip=1.1.1.1")
        os.rename(log, log + ".1")
        site.get("/getip?ip=2.2.2.2")
        site.process.send_signal(signal.SIGHUP)
        while not any("databases reloaded" in line for line in site.messages):
            time.sleep(0.05)
        site.get("/getip?ip=3.3.3.3")
        site.stop()
        with open(log + ".1", encoding="ascii") as old, open(log, encoding="ascii") as new:
            self.assertEqual([line.split('"')[1] for line in old], ["GET /getip?ip=1.1.1.1 HTTP/1.1",
                                                                    "GET /getip?ip=2.2.2.2 HTTP/1.1"])
            self.assertEqual([line.split('"')[1] for line in new], ["GET /getip?ip=3.3.3.3 HTTP/1.1"])

    def test_a_port_already_listened_on_is_refused_at_the_start(self):
        # The workers share their port among themselves, never with a site
        # left running or anything else that listens there.
        taken = socket.socket()
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        self.addCleanup(taken.close)
        for port in (self.site.urls[0].port, taken.getsockname()[1]):
            store = os.path.join(self.folder, "x.sqlite")
            refused = subprocess.run([SITE, "--data", self.folder, "--corrections", store, "--listen",
                                      "127.0.0.1:%d" % port], capture_output=True, text=True, timeout=20)
            self.assertNotEqual(refused.returncode, 0, port)
            self.assertIn("cannot listen on http://127.0.0.1:%d/" % port, refused.stderr)
        self.assert_serving()

    def test_fewer_connections_than_threads_still_serves_and_stops(self):
        site = self.start("--threads", "8", "--max-connections", "4")
        self.assert_serving(site)
        self.assertEqual(site.stop(), 0)

    def test_not_found_in_the_form_each_client_reads(self):
        status, headers, body = self.site.get("/nowhere", headers={"Accept": BROWSER_ACCEPT})
        self.assertEqual((status, headers["Content-Type"]), (404, "text/html; charset=utf-8"))
        html = self.assert_valid_html(body)
        self.assertIn("找不到该页面", html)
        self.assertIn('href="/ip/"', html)
        status, headers, body = self.site.get("/nowhere", headers={"Accept": "application/json"})
        self.assertEqual((status, headers["Content-Type"], json.loads(body)), (404, "application/json",
                                                                               {"error": "not found"}))
        self.assertEqual(self.site.get("/nowhere")[2], b"404 Not Found\n")


if __name__ == "__main__":
    unittest.main()
