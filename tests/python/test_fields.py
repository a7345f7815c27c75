"""The structured fields of a Location: read from its two texts as the
databases that answered write them, on both ways of looking up, while the
Location stays the pair (country, local)."""
import ipaddress
import json
import pickle

import pytest

import tarnwell
from tarnwell import _native
from conftest import library_folder
from ipdb_writer import sixlode_db
from qqwry_writer import qqwry_dat
from test_cli import run

# The same two texts in QQWry.dat and in Sixlode.db: only a range list's text
# is read for an AS, so the family the answer came from decides `asn`.
NANJING = ("江苏省南京市", "教育网 AS4538")
QQWRY_ROWS = [
    ("0.0.0.0", "1.0.0.255", "IANA", "保留地址"),
    ("1.0.1.0", "1.0.1.255", *NANJING),
    ("1.0.2.0", "255.255.255.255", "局域网", "对方和您在同一内部网"),
]
SIXLODE_ROWS = [
    ("::", "IANA", "保留地址"),
    ("2001:db8::", *NANJING),
    ("2001:db9::", "美国", "AS15169 Google LLC"),
    ("2001:dba::", "IANA", "保留地址"),
]

AS_IPV4 = dict(country_code="CN", country_name="中国", continent_code="AS", province="江苏省", province_code="CN-JS",
               city="南京市", operator="教育网", asn=None, as_name=None)
AS_LIST = dict(AS_IPV4, asn=4538, as_name="教育网")
NOTHING = dict.fromkeys(tarnwell._lookup.FIELD_NAMES)

# Each address in every form a lookup takes, and the fields of its answer.
CASES = [
    (("1.0.1.5", 0x01000105, ipaddress.IPv4Address("1.0.1.5")), NANJING, AS_IPV4),
    # IPv6 addresses that carry 1.0.1.5 answer from QQWry.dat, and read as its texts.
    (("::ffff:1.0.1.5", "2002:100:105::1", ipaddress.IPv6Address("64:ff9b::1.0.1.5"),
      int(ipaddress.IPv6Address("2002:100:105::1"))), NANJING, AS_IPV4),
    (("2001:db8::1", ipaddress.IPv6Address("2001:db8::1"), int(ipaddress.IPv6Address("2001:db8::1"))),
     NANJING, AS_LIST),
    (("2001:db9::8888",), ("美国", "AS15169 Google LLC"),
     dict(NOTHING, country_code="US", country_name="美国", continent_code="NA", asn=15169, as_name="Google LLC")),
    (("192.168.1.1",), ("局域网", "对方和您在同一内部网"), NOTHING),
    (("2001:dba::1",), ("IANA", "保留地址"), NOTHING),
]

needs_fields = pytest.mark.skipif(_native.fields is None, reason="tarnwell._fields is not built")


@pytest.fixture(scope="module")
def fielded_library(tmp_path_factory, built):
    folder = tmp_path_factory.mktemp("fielded")
    (folder / "QQWry.dat").write_bytes(qqwry_dat(QQWRY_ROWS))
    (folder / "Sixlode.db").write_bytes(sixlode_db(SIXLODE_ROWS))
    return library_folder(folder / "lib", built, folder / "QQWry.dat", folder / "Sixlode.db")


@pytest.fixture
def fielded(fielded_library):
    tarnwell.load(fielded_library)
    tarnwell.reload()
    return fielded_library


def fields(location):
    return {name: getattr(location, name) for name in tarnwell._lookup.FIELD_NAMES}


@needs_fields
def test_lookup_and_lookup_many_carry_the_fields_of_the_answering_database(way, fielded):
    addresses = [address for forms, _, _ in CASES for address in forms]
    expected = [(texts, wanted) for forms, texts, wanted in CASES for _ in forms]
    # lookup_many twice over: the second time equal answers come from its table of recent ones.
    for answers in ([way.lookup(address) for address in addresses], way.lookup_many(addresses),
                    way.lookup_many(addresses)):
        for address, answer, (texts, wanted) in zip(addresses, answers, expected):
            assert (address, answer, fields(answer)) == (address, texts, wanted)


def test_a_location_is_still_the_pair_of_texts(way, fielded):
    for answer in (way.lookup("2001:db8::1"), way.lookup_many(["1.0.1.5"])[0]):
        country, local = answer
        assert (country, local) == NANJING
        assert answer == NANJING and NANJING == answer and hash(answer) == hash(NANJING)
        assert (answer.country, answer.local, len(answer), answer[1]) == (*NANJING, 2, NANJING[1])
        assert isinstance(answer, tarnwell.Location) and isinstance(answer, tuple)
        assert repr(answer) == "Location(country='江苏省南京市', local='教育网 AS4538')"
        assert answer._asdict() == {"country": NANJING[0], "local": NANJING[1]}
        copy = pickle.loads(pickle.dumps(answer))
        assert copy == answer and (_native.fields is None or copy.asn == answer.asn)


@needs_fields
def test_a_location_made_by_hand_reads_as_an_ipv4_answer(fielded):
    assert fields(tarnwell.Location(*NANJING)) == AS_IPV4


def test_without_the_compiled_module_the_fields_say_why(way, fielded, monkeypatch):
    monkeypatch.setattr(_native, "fields", None)
    answer = way.lookup("1.0.1.5")
    assert answer == NANJING
    for name in tarnwell._lookup.FIELD_NAMES:
        with pytest.raises(RuntimeError, match="tarnwell._fields"):
            getattr(answer, name)


def test_the_command_prints_the_fields_as_json(fielded_library):
    result = run(fielded_library, "--json", "1.0.1.5", "2001:db9::1")
    assert result.returncode == 0, result.stderr
    lines = [json.loads(line) for line in result.stdout.splitlines()]
    if _native.fields is None:
        assert [sorted(line) for line in lines] == [["address", "country", "local"]] * 2
        return
    assert lines[0] == {"address": "1.0.1.5", "country": NANJING[0], "local": NANJING[1], **AS_IPV4}
    assert lines[1]["asn"] == 15169 and lines[1]["province"] is None and lines[1]["as_name"] == "Google LLC"
