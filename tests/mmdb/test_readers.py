"""A folder's databases exported with dbconvert --mmdb, read back by the
readers people run: libmaxminddb's mmdblookup, python3-maxminddb and
python3-geoip2. Every answer is the engine's, in each IPv6 form that carries
an IPv4 address too; an address the engine finds nothing for, or answers
未知数据, has no record, and a family without a database none at all.
"""
import ipaddress
import re
import shutil
import subprocess

import geoip2.database
import geoip2.errors
import maxminddb
import pytest

from conftest import answer_from, export
from ipdb_writer import sixlode_db
from qqwry_writer import qqwry_dat

QQWRY_ROWS = [
    ("1.0.0.0", "1.0.0.255", "澳大利亚", " CZ88.NET"),
    ("1.0.1.0", "1.0.1.255", "福建省", "电信"),
    ("1.0.2.0", "1.0.3.255", "江苏省南京市", "联通"),
    ("1.0.4.0", "8.8.7.255", "美国", ""),
    ("8.8.8.0", "8.8.8.255", "美国", "谷歌公司DNS服务器"),
    ("8.8.9.0", "255.255.255.253", "IANA", "保留地址"),
    ("255.255.255.254", "255.255.255.255", "纯真网络", "2026年12月19日IP数据"),
]
SIXLODE_ROWS = [
    ("0:0:0:1::", "IANA保留地址", ""),
    ("2001::", "Teredo", "隧道"),
    ("2001:1::", "IANA保留地址", ""),
    ("2001:db8::", "文档", "2001:db8::/32"),
    ("2001:db9::", "IANA保留地址", ""),
    ("240e::", "中国", "电信 AS4134"),
    ("240f::", "未知数据", ""),     # a gap of the lists, as a list-built database answers it
    ("2410::", "IANA保留地址", ""),
    ("ffff:ffff:ffff:fffe::", "ip-location-db", "2026-12-19"),
]
MYIP_CSV = """start,end,country,local
8.8.8.0,8.8.8.255,我的,DNS
2001:db8:1::,2001:db8:1:ffff::,我的,IPv6
"""
QQWRY_EDITION = "纯真网络 2026年12月19日IP数据"
SIXLODE_EDITION = "ip-location-db 2026-12-19"

# address, the database that answers (None: no record), the address the
# engine answers it as (None: itself).
CASES = [
    ("0.1.2.3", None, None),                     # below QQWry.dat's first range
    ("1.0.0.1", "QQWry.dat", None),
    ("1.0.2.9", "QQWry.dat", None),
    ("8.8.8.8", "MyIP.dbf", None),
    ("8.8.9.1", "QQWry.dat", None),
    ("255.255.255.255", "QQWry.dat", None),
    ("::ffff:8.8.8.8", "MyIP.dbf", None),
    ("::ffff:1.0.0.1", "QQWry.dat", None),
    ("64:ff9b::8.8.8.8", "MyIP.dbf", None),
    ("64:ff9b::1.0.2.9", "QQWry.dat", None),
    ("2002:808:808::1", "MyIP.dbf", None),
    ("2002:100:209:ffff:ffff:ffff:ffff:ffff", "QQWry.dat", None),
    ("240e::1", "Sixlode.db", None),
    ("2001:db8:1::5", "MyIP.dbf", None),
    ("2001:db8:2::5", "Sixlode.db", None),
    ("64:ff9b::1:0:0", "Sixlode.db", None),      # past 64:ff9b::/96: the /64's own answer
    ("::1:0:0:0", None, None),                   # ::/64 outside the IPv4 blocks: Sixlode.db has nothing
    ("240f::1", None, None),                     # 未知数据: as if no database knew it
    ("ffff:ffff:ffff:ffff::1", "Sixlode.db", None),
    # IPv4 lives at ::/96, so ::a.b.c.d answers as a.b.c.d.
    ("::1.0.0.1", "QQWry.dat", "1.0.0.1"),
    # Teredo keeps its /64's answer: the engine answers this one as 8.8.8.8.
    ("2001:0:4136:e378:8000:63bf:f7f7:f7f7", "Sixlode.db", "2001::"),
]


@pytest.fixture(scope="module")
def folder(tmp_path_factory, dbconvert):
    folder = tmp_path_factory.mktemp("export")
    (folder / "QQWry.dat").write_bytes(qqwry_dat(QQWRY_ROWS))
    (folder / "Sixlode.db").write_bytes(sixlode_db(SIXLODE_ROWS))
    (folder / "mine.csv").write_text(MYIP_CSV, encoding="utf-8")
    subprocess.run([str(dbconvert), "--myip", "mine.csv"], cwd=folder, check=True, capture_output=True)
    status, out, err = export(dbconvert, folder)
    assert status == 0, err
    assert "Tarnwell.mmdb: the answers of MyIP.dbf QQWry.dat Sixlode.db" in out
    return folder


def engine_answer(engine, folder, address):
    answer_from(folder)
    return tuple(engine.lookup(address))


def test_maxminddb_answers_as_the_engine(folder, engine):
    with maxminddb.open_database(str(folder / "Tarnwell.mmdb")) as reader:
        for address, database, answered_as in CASES:
            record = reader.get(address)
            if database is None:
                assert record is None, address
                continue
            own = record["tarnwell"]
            assert own["database"] == database, address
            assert own["edition"] == {"MyIP.dbf": "", "QQWry.dat": QQWRY_EDITION,
                                      "Sixlode.db": SIXLODE_EDITION}[database], address
            assert (own["country"], own["local"]) == engine_answer(engine, folder, answered_as or address), address


def test_mmdblookup_reads_the_texts_by_path(folder, engine):
    for address, database, answered_as in CASES:
        run = subprocess.run(["mmdblookup", "--file", str(folder / "Tarnwell.mmdb"), "--ip", address, "tarnwell"],
                             capture_output=True, text=True, timeout=30, check=False)
        if database is None:
            assert "Could not find an entry" in run.stdout + run.stderr, address
            continue
        assert run.returncode == 0, run.stderr
        texts = dict(re.findall(r'"(\w+)":\s*"([^"]*)" <utf8_string>', run.stdout))
        expected = engine_answer(engine, folder, answered_as or address)
        assert (texts["country"], texts["local"], texts["database"]) == (*expected, database), address


def test_geoip2_opens_it_as_a_city_database(folder):
    with geoip2.database.Reader(str(folder / "Tarnwell.mmdb"), locales=["zh-CN"]) as reader:
        metadata = reader.metadata()
        assert "City" in metadata.database_type
        assert metadata.languages == ["zh-CN", "en"]
        assert metadata.ip_version == 6
        assert (metadata.binary_format_major_version, metadata.binary_format_minor_version) == (2, 0)
        assert set(metadata.description) == {"zh-CN", "en"}
        assert "QQWry.dat" in metadata.description["en"]
        city = reader.city("1.0.2.9")
        assert city.raw["tarnwell"]["country"] == "江苏省南京市"
        assert (city.country.iso_code, city.country.name, city.continent.code) == ("CN", "中国", "AS")
        assert (city.subdivisions.most_specific.iso_code, city.subdivisions.most_specific.name) == ("JS", "江苏省")
        assert city.city.name == "南京市"
        assert city.raw["tarnwell"]["operator"] == "联通"
        # The reader adds the address asked for under "traits"; the record is the same.
        mapped = reader.city("::ffff:1.0.2.9").raw
        assert {**mapped, "traits": None} == {**city.raw, "traits": None}
        with pytest.raises(geoip2.errors.AddressNotFoundError):
            reader.city("0.1.2.3")
    with geoip2.database.Reader(str(folder / "Tarnwell.mmdb"), locales=["en"]) as reader:
        city = reader.city("1.0.2.9")
        assert (city.country.name, city.subdivisions.most_specific.name) == ("China", "Jiangsu")
        # Without an English name the reader has none to give.
        assert city.city.name is None


# What the fields make of each kind of answer: a placeholder is no operator,
# the special blocks' words no country, and a list text's AS is read.
@pytest.mark.parametrize("address, country, subdivision, operator, asn", [
    ("1.0.0.1", "AU", None, None, None),
    ("8.8.9.1", None, None, None, None),
    ("240e::1", "CN", None, "电信", (4134, "电信")),
    ("2001:db8::1", None, None, None, None),
])
def test_structured_fields_where_the_texts_name_them(folder, address, country, subdivision, operator, asn):
    with maxminddb.open_database(str(folder / "Tarnwell.mmdb")) as reader:
        record = reader.get(address)
    assert record.get("country", {}).get("iso_code") == country
    assert record.get("subdivisions", [{}])[0].get("iso_code") == subdivision
    assert record["tarnwell"].get("operator") == operator
    found = (record["autonomous_system_number"], record["autonomous_system_organization"]) \
        if "autonomous_system_number" in record else None
    assert found == asn


def record_after(tree, prefix, bits):
    """The record a reader reaches after the first `bits` bits of `prefix`
    (24-bit records: a node is its left and right record, 3 bytes each)."""
    record = 0
    for i in range(bits):
        bit = (int(prefix) >> (127 - i)) & 1
        record = int.from_bytes(tree[record * 6 + 3 * bit:record * 6 + 3 * bit + 3], "big")
    return record


def test_identical_answers_share_one_record(folder):
    data = (folder / "Tarnwell.mmdb").read_bytes()
    # 福建省 stands in the data section once, however many pieces answer it.
    assert data.count("福建省".encode("utf-8")) == 1
    # The blocks that carry IPv4 name the IPv4 subtree at ::/96 instead of a copy.
    with maxminddb.open_database(str(folder / "Tarnwell.mmdb")) as reader:
        metadata = reader.metadata()
    assert metadata.record_size == 24
    ipv4_root = record_after(data, ipaddress.IPv6Address("::"), 96)
    assert ipv4_root < metadata.node_count
    assert record_after(data, ipaddress.IPv6Address("::ffff:0:0"), 96) == ipv4_root
    assert record_after(data, ipaddress.IPv6Address("64:ff9b::"), 96) == ipv4_root
    assert record_after(data, ipaddress.IPv6Address("2002::"), 16) == ipv4_root


@pytest.mark.parametrize("present, found, missing", [
    (("Sixlode.db",), "240e::1", ("8.8.8.8", "::ffff:8.8.8.8", "2002:808:808::")),
    (("QQWry.dat",), "::ffff:8.8.8.8", ("240e::1", "2001:db8::1")),
])
def test_a_family_without_a_database_has_no_record(tmp_path, folder, dbconvert, present, found, missing):
    for name in present:
        shutil.copyfile(folder / name, tmp_path / name)
    status, _, err = export(dbconvert, tmp_path)
    assert status == 0, err
    with maxminddb.open_database(str(tmp_path / "Tarnwell.mmdb")) as reader:
        assert reader.get(found) is not None
        for address in missing:
            assert reader.get(address) is None, address
    assert "未知数据".encode("utf-8") not in (tmp_path / "Tarnwell.mmdb").read_bytes()


def test_the_output_is_checked_before_anything_is_read(tmp_path, folder, dbconvert):
    shutil.copyfile(folder / "QQWry.dat", tmp_path / "QQWry.dat")
    before = (tmp_path / "QQWry.dat").read_bytes()
    status, _, err = export(dbconvert, tmp_path, "-o", "QQWry.dat")
    assert status == 1 and "QQWry.dat" in err
    assert (tmp_path / "QQWry.dat").read_bytes() == before
    empty = tmp_path / "empty"
    empty.mkdir()
    status, _, err = export(dbconvert, empty)
    assert status == 1 and "no database" in err
    assert not (empty / "Tarnwell.mmdb").exists()
    status, out, _ = export(dbconvert, tmp_path, "-o", "other.mmdb")
    assert status == 0 and (tmp_path / "other.mmdb").is_file() and "other.mmdb: " in out


def test_network_of_an_ipv4_answer_is_read_at_its_ipv4_length(folder):
    with maxminddb.open_database(str(folder / "Tarnwell.mmdb")) as reader:
        record, length = reader.get_with_prefix_len("1.0.0.1")
    # 1.0.0.0/24 in QQWry.dat's first range; readers count IPv4 lengths from ::/96.
    assert record["tarnwell"]["country"] == "澳大利亚"
    assert ipaddress.ip_network(f"1.0.0.1/{length}", strict=False) == ipaddress.ip_network("1.0.0.0/24")


def test_a_database_the_engine_refuses_is_left_out_with_a_warning(tmp_path, folder, dbconvert):
    shutil.copyfile(folder / "QQWry.dat", tmp_path / "QQWry.dat")
    (tmp_path / "Sixlode.db").write_bytes(b"IPDB")  # its header cut short
    status, out, err = export(dbconvert, tmp_path)
    assert status == 0, err
    assert "warning: left out, as the engine leaves it out: Sixlode.db: " in err
    assert "the answers of QQWry.dat;" in out
    with maxminddb.open_database(str(tmp_path / "Tarnwell.mmdb")) as reader:
        assert reader.get("1.0.2.9") is not None
        assert reader.get("240e::1") is None
