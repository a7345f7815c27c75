#!/usr/bin/env python3
"""tarnwell-site's page in a real browser: Debian's chromium, headless,
driven through selenium and chromium-driver, against the real program on
127.0.0.1 with the shipped QQWry.dat. The visitor's way through the page:
their own address, a lookup through the form, a correction through the
other form, the thank-you page, and the row in the store; hostile input
typed into the form; every page on a phone's width.

Environment: as site_process_test.py; SITE_SCREENSHOT=path.png also saves
the page after a lookup (scripts/screenshots.sh uses it for the read-me).
"""
import os
import shutil
import sqlite3
import subprocess
import tempfile
import unittest

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import WebDriverWait

from site_process_test import QQWRY_DAT, SITE
from site_server import Site

# Root in a container needs no sandbox; the rest keeps chromium from
# reaching out to the network or setting itself up.
CHROMIUM_ARGUMENTS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                      "--disable-background-networking", "--disable-component-update", "--disable-sync",
                      "--disable-dev-shm-usage", "--lang=zh-CN"]
DESKTOP = {"width": 800, "height": 900, "deviceScaleFactor": 1, "mobile": False}
PHONE = {"width": 390, "height": 844, "deviceScaleFactor": 1, "mobile": True}
WAIT_SECONDS = 20


class Browser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="site-browser-")
        shutil.copy(QQWRY_DAT, os.path.join(cls.folder, "QQWry.dat"))
        cls.site = Site(SITE, cls.folder, listen=("127.0.0.1:0",))
        host, port = cls.site.host()
        cls.base = "http://%s:%d" % (host, port)
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in CHROMIUM_ARGUMENTS + ["--user-data-dir=" + os.path.join(cls.folder, "chromium")]:
            options.add_argument(argument)
        try:
            cls.browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        except Exception:
            cls.tearDownSite()
            raise
        cls.browser.set_page_load_timeout(WAIT_SECONDS)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.tearDownSite()

    @classmethod
    def tearDownSite(cls):
        cls.site.process.kill()
        cls.site.process.wait()
        cls.site.process.stderr.close()
        shutil.rmtree(cls.folder)

    def setUp(self):
        self.emulate(DESKTOP)

    def emulate(self, metrics):
        # A headless window cannot be narrower than 500 px; the device
        # metrics give the page a phone's viewport as a phone would.
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)

    def open(self, target):
        self.browser.get(self.base + target)

    def text(self, element_id):
        return self.browser.find_element(By.ID, element_id).text

    def fill(self, fields):
        for element_id, value in fields.items():
            field = self.browser.find_element(By.ID, element_id)
            field.clear()
            field.send_keys(value)

    def submit(self, button_id, url_part):
        self.browser.find_element(By.ID, button_id).click()
        WebDriverWait(self.browser, WAIT_SECONDS).until(expected_conditions.url_contains(url_part))

    def result(self):
        return [self.text(element_id) for element_id in ("result-ip", "result-family", "result-country",
                                                          "result-local")]

    def stored_rows(self):
        with sqlite3.connect(self.site.store) as db:
            self.assertEqual(db.execute("PRAGMA integrity_check").fetchone(), ("ok",))
            return db.execute("SELECT start, \"end\", country, local, note, client, status FROM corrections"
                              " ORDER BY id").fetchall()

    def test_lookup_then_correction_through_the_forms(self):
        self.open("/ip/")
        self.assertEqual(self.browser.title, "IP地址查询")
        self.assertEqual(self.result(), ["127.0.0.1", "IPv4", "本机地址", "CZ88.NET"])
        rows = [[cell.text for cell in row.find_elements(By.TAG_NAME, "td")]
                for row in self.browser.find_elements(By.CSS_SELECTOR, "#databases tbody tr")]
        self.assertEqual(rows, [["qqwry.dat", "547698", "纯真网络 2024年01月17日IP数据"]])
        # The commands the page offers work as they are shown.
        host = self.base[len("http://"):]
        for element_id, answer in (("command-getip", "127.0.0.1\n"), ("command-json", '"ip":"8.8.8.8"')):
            command = self.text(element_id)
            self.assertTrue(command.startswith("curl " + host + "/"), command)
            self.assertIn(answer, subprocess.run(command.split() + ["-sS"], capture_output=True, text=True,
                                                 check=True, timeout=WAIT_SECONDS).stdout)

        self.fill({"lookup-ip": "8.8.8.8"})
        self.submit("lookup-submit", "ip=8.8.8.8")
        self.assertEqual(self.result(), ["8.8.8.8", "IPv4", "美国加利福尼亚州圣克拉拉县山景市", "谷歌公司DNS服务器"])
        self.assertEqual(self.browser.find_element(By.ID, "lookup-ip").get_attribute("value"), "8.8.8.8")
        screenshot = os.environ.get("SITE_SCREENSHOT")
        if screenshot:
            self.save_whole_page(screenshot)

        # The correction form starts with the address just looked up.
        self.assertEqual(self.browser.find_element(By.ID, "correction-start").get_attribute("value"), "8.8.8.8")
        self.fill({"correction-start": "8.8.8.0/24", "correction-country": "美国 加州",
                   "correction-local": "谷歌 公共DNS", "correction-note": "浏览器测试\n第二行"})
        self.submit("correction-submit", "/ip/thanks")
        self.assertEqual(self.text("thanks"), "感谢您的反馈")
        self.assertEqual(self.stored_rows(), [("8.8.8.0", "8.8.8.255", "美国 加州", "谷歌 公共DNS",
                                               "浏览器测试\n第二行", "127.0.0.1", "new")])
        self.browser.find_element(By.ID, "back").click()
        WebDriverWait(self.browser, WAIT_SECONDS).until(expected_conditions.url_to_be(self.base + "/ip/"))
        self.assertEqual(self.text("result-ip"), "127.0.0.1")

    def test_hostile_and_wrong_input_is_shown_as_text(self):
        cases = [
            ("<script>alert(1)</script>", "lookup-ip", "lookup-submit", "ip="),
            ("<img src=x onerror=alert(2)>", "lookup-ip", "lookup-submit", "ip="),
            ("300.1.1.1", "lookup-ip", "lookup-submit", "ip="),
        ]
        for typed, field, button, url_part in cases:
            with self.subTest(typed=typed):
                self.open("/ip/")
                self.fill({field: typed})
                self.submit(button, url_part)
                self.assertEqual(self.text("problem"), "不是IP地址: " + typed)
                self.assertEqual(self.text("problem-input"), typed)
                self.assertEqual(self.browser.find_elements(By.TAG_NAME, "img"), [])
                self.assertEqual(self.browser.find_elements(By.TAG_NAME, "script"), [])
                with self.assertRaises(NoAlertPresentException):
                    self.browser.switch_to.alert.text

        # A correction the server refuses comes back with the texts refilled.
        rows_before = self.stored_rows()
        self.open("/ip/?ip=1.2.3.4")
        self.fill({"correction-start": "300.1.1.1", "correction-country": "\"><b id=injected>x</b>"})
        self.submit("correction-submit", "/ip/correction")
        self.assertIn("IP地址或网段不正确", self.text("correction-problems"))
        self.assertEqual(self.browser.find_element(By.ID, "correction-country").get_attribute("value"),
                         "\"><b id=injected>x</b>")
        self.assertEqual(self.browser.find_elements(By.ID, "injected"), [])
        self.assertEqual(self.stored_rows(), rows_before)

        # The browser itself keeps a correction without its region from being sent.
        self.open("/ip/")
        self.fill({"correction-start": "1.2.3.4"})
        self.browser.find_element(By.ID, "correction-submit").click()
        self.assertEqual(self.browser.current_url, self.base + "/ip/")
        self.assertFalse(self.browser.execute_script(
            "return document.getElementById('correction-country').validity.valid"))
        self.assertEqual(self.stored_rows(), rows_before)

    def test_every_page_fits_a_phone(self):
        self.emulate(PHONE)
        pages = ["/ip/", "/ip/?ip=2001:db8:1234:5678:9abc:def0:1234:5678", "/ip/?ip=" + "9" * 64,
                 "/ip/?ip=8.8.8.8", "/ip/thanks", "/nowhere"]
        for target in pages:
            with self.subTest(target=target):
                self.open(target)
                self.assert_fits_width()
        self.open("/ip/")
        self.fill({"correction-start": "1" * 64, "correction-country": "很长的地区" * 12})
        self.submit("correction-submit", "/ip/correction")
        self.assert_fits_width()

    def test_page_follows_the_systems_dark_mode(self):
        def luminance(css):
            red, green, blue = (int(part) / 255 for part in css[css.index("(") + 1:css.index(")")].split(",")[:3])
            return 0.2126 * red + 0.7152 * green + 0.0722 * blue

        try:
            for scheme, dark in (("light", False), ("dark", True)):
                with self.subTest(scheme=scheme):
                    self.browser.execute_cdp_cmd("Emulation.setEmulatedMedia",
                                                 {"features": [{"name": "prefers-color-scheme", "value": scheme}]})
                    self.open("/ip/?ip=8.8.8.8")
                    colours = self.browser.execute_script(
                        "const style = id => getComputedStyle(document.getElementById(id));"
                        "return [getComputedStyle(document.body).backgroundColor, style('result-ip').color,"
                        " style('lookup-ip').backgroundColor, style('lookup-ip').color]")
                    background, text, field, typed = (luminance(colour) for colour in colours)
                    self.assertEqual(background < 0.2, dark, colours)
                    self.assertEqual(field < 0.2, dark, colours)
                    # Text stands out from what it is on, in either scheme.
                    self.assertGreater(abs(text - background), 0.6, colours)
                    self.assertGreater(abs(typed - field), 0.6, colours)
        finally:
            self.browser.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})

    def assert_fits_width(self):
        width, scroll_width, widest = self.browser.execute_script(
            "return [innerWidth, document.scrollingElement.scrollWidth,"
            " Math.max(...[...document.querySelectorAll('body *')].map(e => e.getBoundingClientRect().right))]")
        self.assertEqual(width, PHONE["width"])
        self.assertLessEqual(scroll_width, width)
        self.assertLessEqual(widest, width)

    def save_whole_page(self, path):
        height = self.browser.execute_script("return document.scrollingElement.scrollHeight")
        self.emulate(dict(DESKTOP, height=height))
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        self.assertTrue(self.browser.save_screenshot(path))
        self.emulate(DESKTOP)


if __name__ == "__main__":
    unittest.main()
