"""nginx with Debian's geoip2 module answering from the export, as
docs/mmdb.md configures it: a real nginx on 127.0.0.1, its configuration
and every file it writes in its own temporary folder, asked with a few
plain requests. The texts it answers are those the readers find.
"""
import shutil
import socket
import subprocess
import time
import urllib.request
from pathlib import Path

import maxminddb
import pytest

from test_readers import folder  # noqa: F401  (the exported fixture folder)

NGINX = shutil.which("nginx") or "/usr/sbin/nginx"
MODULE = Path("/usr/lib/nginx/modules/ngx_http_geoip2_module.so")

# As docs/mmdb.md gives it, with the client's address taken from ?ip= so
# that one test can ask for many addresses.
CONFIGURATION = """
load_module {module};
daemon off;
master_process off;
worker_processes 1;
pid {prefix}/nginx.pid;
error_log {prefix}/error.log;
events {{ worker_connections 16; }}
http {{
    access_log off;
    client_body_temp_path {prefix}/body;
    proxy_temp_path {prefix}/proxy;
    fastcgi_temp_path {prefix}/fastcgi;
    uwsgi_temp_path {prefix}/uwsgi;
    scgi_temp_path {prefix}/scgi;
    geoip2 {database} {{
        $tarnwell_country source=$arg_ip tarnwell country;
        $tarnwell_local source=$arg_ip tarnwell local;
        $tarnwell_database default=none source=$arg_ip tarnwell database;
        $tarnwell_country_name source=$arg_ip country names zh-CN;
        $tarnwell_province source=$arg_ip subdivisions 0 names zh-CN;
        $tarnwell_city source=$arg_ip city names zh-CN;
        $tarnwell_operator source=$arg_ip tarnwell operator;
    }}
    server {{
        listen 127.0.0.1:{port};
        location / {{
            default_type "text/plain; charset=utf-8";
            add_header X-Tarnwell-Database $tarnwell_database;
            add_header X-Tarnwell-Place "$tarnwell_country_name|$tarnwell_province|$tarnwell_city|$tarnwell_operator";
            return 200 "$tarnwell_country|$tarnwell_local\\n";
        }}
    }}
}}
"""


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


@pytest.fixture
def nginx(tmp_path, folder):  # noqa: F811
    if not MODULE.exists():
        pytest.fail(f"{MODULE} is missing: install libnginx-mod-http-geoip2")
    port = free_port()
    conf = tmp_path / "nginx.conf"
    conf.write_text(CONFIGURATION.format(module=MODULE, prefix=tmp_path, database=folder / "Tarnwell.mmdb",
                                         port=port), encoding="utf-8")
    server = subprocess.Popen([NGINX, "-p", str(tmp_path), "-c", str(conf)], stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE)
    try:
        for _ in range(100):
            if server.poll() is not None:
                pytest.fail(f"nginx ended: {server.stderr.read().decode()} {(tmp_path / 'error.log').read_text()}")
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.05)
        yield f"http://127.0.0.1:{port}/"
    finally:
        server.terminate()
        server.wait(timeout=10)


def test_nginx_answers_the_tarnwell_texts(nginx, folder):  # noqa: F811
    addresses = ["1.0.2.9", "8.8.8.8", "::ffff:8.8.8.8", "240e::1", "2001:db8:1::5"]
    places = {}
    with maxminddb.open_database(str(folder / "Tarnwell.mmdb")) as reader:
        for address in addresses:
            own = reader.get(address)["tarnwell"]
            with urllib.request.urlopen(f"{nginx}?ip={address}", timeout=10) as response:
                body = response.read().decode("utf-8")
                database = response.headers["X-Tarnwell-Database"]
                place = response.headers["X-Tarnwell-Place"].encode("latin-1").decode("utf-8")
            assert body == f"{own['country']}|{own['local']}\n", address
            assert database == own["database"], address
            places[address] = place
    # The country's Chinese name, the province, the city and the operator, by path.
    assert places["1.0.2.9"] == "中国|江苏省|南京市|联通"
    assert places["240e::1"] == "中国|||电信"
    # No record: the variables are empty, or their default.
    with urllib.request.urlopen(f"{nginx}?ip=0.1.2.3", timeout=10) as response:
        assert response.read() == b"|\n"
        assert response.headers["X-Tarnwell-Database"] == "none"
