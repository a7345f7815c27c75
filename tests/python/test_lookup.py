"""Lookups through the package: the address forms, the errors, threads."""
import ipaddress
import threading

import pytest

import tarnwell
from ipdb_writer import sixlode_db
from qqwry_writer import qqwry_dat

UNKNOWN = tarnwell.Location("未知数据", "")
# The shipped file's own edition record, at the top of the IPv4 space.
EDITION = tarnwell.Location("纯真网络", "2024年01月17日IP数据")


@pytest.mark.parametrize("address", [
    "255.255.255.254",
    0xFFFFFFFE,
    ipaddress.IPv4Address("255.255.255.254"),
    ipaddress.ip_address("255.255.255.254"),
])
def test_every_ipv4_form_finds_the_edition_record(way, shipped, address):
    assert way.lookup(address) == EDITION


@pytest.mark.parametrize("address", [
    "2001:db8::1",
    ipaddress.IPv6Address("2001:db8::1"),
    # IPv6 numbers that also fit 32 bits stay IPv6 when given as IPv6Address.
    ipaddress.IPv6Address("::8.8.8.8"),
    1 << 32,
    (1 << 128) - 1,
])
def test_ipv6_forms_reach_the_ipv6_databases(way, shipped, address):
    # Only QQWry.dat is loaded: an IPv6 address answered from it went the wrong way.
    assert way.lookup(address) == UNKNOWN


@pytest.mark.parametrize("address", [
    "::ffff:8.8.8.8",
    ipaddress.IPv6Address("::ffff:8.8.8.8"),
    int(ipaddress.IPv6Address("64:ff9b::8.8.8.8")),
    ipaddress.IPv6Address("2002:808:808:1::1"),
])
def test_ipv6_addresses_carrying_ipv4_answer_as_that_address(way, shipped, address):
    expected = way.lookup("8.8.8.8")
    assert expected != UNKNOWN and expected.country
    assert way.lookup(address) == expected


def test_text_and_numbers_agree_on_real_addresses(way, shipped):
    for text in ("1.2.3.4", "8.8.8.8", "114.114.114.114", "223.5.5.5"):
        expected = way.lookup(text)
        assert expected != UNKNOWN and expected.country
        number = ipaddress.IPv4Address(text)
        assert way.lookup(int(number)) == expected, text
        assert way.lookup(number) == expected, text


def test_texts_are_read_as_the_engine_reads_them(way, shipped):
    # 10.1 is 10.1.0.0; a component keeps its low 8 bits.
    assert way.lookup("10.1") == way.lookup("10.1.0.0")
    assert way.lookup("1.2.3.300") == way.lookup("1.2.3.44")


@pytest.mark.parametrize("address, expected", [
    ("2001:db8::1", ("文档", "第一段")),
    ("2001:db8:0:1::", ("文档", "第二段")),
    # Only the upper half decides: a lower half of all ones stays in its /64.
    (ipaddress.IPv6Address("2001:db8:0:1:ffff:ffff:ffff:ffff"), ("文档", "第二段")),
    (int(ipaddress.IPv6Address("2001:db8:0:2::1")), ("文档", "第二段")),
    (int(ipaddress.IPv6Address("2400::")), ("亚太", "")),
    (ipaddress.IPv6Address("2001:db7:ffff:ffff::"), ("", "")),
])
def test_ipv6_addresses_reach_their_prefix(way, bare, tmp_path, address, expected):
    database = tmp_path / "Sixlode.db"
    database.write_bytes(sixlode_db([
        ("2001:db8::", "文档", "第一段"),
        ("2001:db8:0:1::", "文档", "第二段"),
        ("2400::", "亚太", ""),
    ]))
    assert tarnwell.reload_file(database, tarnwell.Database.SIXLODE) == tarnwell.Database.SIXLODE
    assert way.lookup(address) == expected


def test_without_a_database_the_answer_is_unknown(way, bare):
    for address in ("8.8.8.8", "2001:db8::1", 0, ipaddress.IPv6Address("::")):
        assert way.lookup(address) == UNKNOWN, address


def test_a_miss_gives_empty_texts_not_the_previous_answer(way, bare, tmp_path):
    database = tmp_path / "qqwry.dat"
    database.write_bytes(qqwry_dat([("1.0.0.0", "1.255.255.255", "甲地", "乙网")]))
    assert tarnwell.reload_file(database, tarnwell.Database.QQWRY_DAT) == tarnwell.Database.QQWRY_DAT
    assert way.lookup("1.2.3.4") == ("甲地", "乙网")
    # Below the first range the engine writes nothing; the package's buffers
    # are reused, so this would show 甲地 if they were not emptied.
    assert way.lookup("0.0.0.1") == ("", "")


# What the C interface cannot take, with the messages both ways give.
REFUSED = [
    (None, TypeError, "address must be str, int, IPv4Address or IPv6Address, not NoneType"),
    (True, TypeError, "address must be str, int, IPv4Address or IPv6Address, not bool"),
    (8.8, TypeError, "address must be str, int, IPv4Address or IPv6Address, not float"),
    (b"8.8.8.8", TypeError, "address must be str, int, IPv4Address or IPv6Address, not bytes"),
    (["8.8.8.8"], TypeError, "address must be str, int, IPv4Address or IPv6Address, not list"),
    (-1, ValueError, "-1 is outside the IPv4 and IPv6 address range"),
    (-(1 << 70), ValueError, f"{-(1 << 70)} is outside the IPv4 and IPv6 address range"),
    (1 << 128, ValueError, f"{1 << 128} is outside the IPv4 and IPv6 address range"),
    ("", ValueError, "not an IP address: ''"),
    ("abc", ValueError, "not an IP address: 'abc'"),
    ("host.example", ValueError, "not an IP address: 'host.example'"),
    ("1.2.3.4\0", ValueError, "address contains a NUL character"),
    ("1." + "1" * tarnwell.MAX_ADDRESS_TEXT, ValueError, "address is longer than 99 characters"),
    ("\U00020000" * (tarnwell.MAX_ADDRESS_TEXT + 1), ValueError, "address is longer than 99 characters"),
]


@pytest.mark.parametrize("address, error, message", REFUSED)
def test_what_the_library_cannot_take_is_refused(way, shipped, address, error, message):
    with pytest.raises(error) as raised:
        way.lookup(address)
    assert str(raised.value) == message


def test_the_longest_text_allowed_is_looked_up(way, shipped):
    padded = "8.8.8.8".ljust(tarnwell.MAX_ADDRESS_TEXT)
    assert way.lookup(padded) == way.lookup("8.8.8.8")


def test_lone_surrogates_are_no_crash(way, shipped):
    with pytest.raises(ValueError):
        way.lookup("\ud800")
    assert tarnwell.is_ipv4("1.2.\udc00") is True
    assert way.lookup("1.2.3.4\udc00") == way.lookup("1.2.3.4")
    # 99 characters beyond the Basic Multilingual Plane are 198 UTF-16 units.
    with pytest.raises(ValueError, match="not an IP address"):
        way.lookup("\U00020000" * tarnwell.MAX_ADDRESS_TEXT)


@pytest.mark.parametrize("country, local", [
    ("中国", "ASCII only"),
    ("café", "Zürich"),
    # Characters beyond the Basic Multilingual Plane come as surrogate pairs.
    ("\U00020000汉", "\U0001F600"),
    # A leading byte-order mark is a character of the text, not a mark.
    ("\ufeff开头", ""),
    ("", "x" * 200),
])
def test_answers_keep_every_character(way, bare, tmp_path, country, local):
    database = tmp_path / "Sixlode.db"
    database.write_bytes(sixlode_db([("2001:db8::", country, local)]))
    assert tarnwell.reload_file(database, tarnwell.Database.SIXLODE) == tarnwell.Database.SIXLODE
    answer = way.lookup("2001:db8::1")
    assert answer == (country, local) and isinstance(answer, tarnwell.Location)
    answers = way.lookup_many(["2001:db8::1", "2001:db8::2"])
    assert answers == [(country, local)] * 2 and isinstance(answers[1], tarnwell.Location)


@pytest.mark.parametrize("text, ipv4, ipv6", [
    ("1.2.3.4", True, False),
    ("2001:db8::1", False, True),
    ("::ffff:1.2.3.4", True, True),
    ("1234", False, False),
    ("1:2", False, False),
    ("", False, False),
])
def test_the_address_tests_are_the_engines(bare, text, ipv4, ipv6):
    assert (tarnwell.is_ipv4(text), tarnwell.is_ipv6(text)) == (ipv4, ipv6)


def test_the_address_tests_refuse_what_is_not_text(bare):
    with pytest.raises(TypeError):
        tarnwell.is_ipv4(None)
    with pytest.raises(TypeError):
        tarnwell.is_ipv6(b"::1")


def test_threads_get_their_own_answers_while_the_data_reloads(way, shipped):
    addresses = ["1.2.3.4", "8.8.8.8", "114.114.114.114", "255.255.255.254", "2001:db8::1"]
    expected = [way.lookup(a) for a in addresses]
    failures = []

    def look_up(shift):
        for round_ in range(300):
            i = (round_ + shift) % len(addresses)
            answer = way.lookup(addresses[i])
            if answer != expected[i]:
                failures.append((addresses[i], answer))
            if way.lookup_many(addresses) != expected:
                failures.append("lookup_many")

    def reload():
        for _ in range(5):
            if tarnwell.reload() != tarnwell.Database.QQWRY_DAT:
                failures.append("reload")

    threads = [threading.Thread(target=look_up, args=(n,)) for n in range(6)]
    threads.append(threading.Thread(target=reload))
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout=120)
    assert not any(thread.is_alive() for thread in threads)
    assert failures == []
