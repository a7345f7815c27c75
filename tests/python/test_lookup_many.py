"""lookup_many: many addresses in one call, through both ways."""
import ipaddress
import operator
import threading

import pytest

import tarnwell
from ipdb_writer import sixlode_db
from test_lookup import REFUSED, UNKNOWN

# Every accepted form, over more items than one batch of the compiled module.
MIXED = ["255.255.255.254", 0x08080808, ipaddress.IPv4Address("1.2.3.4"), "2001:db8::1",
         ipaddress.IPv6Address("::8.8.8.8"), 1 << 32, "114.114.114.114", "10.1"] * 70


def test_answers_are_lookups_in_order(way, shipped):
    expected = [way.lookup(address) for address in MIXED]
    assert way.lookup_many(MIXED) == expected
    # Any iterable: a generator, and nothing at all.
    assert way.lookup_many(address for address in MIXED) == expected
    assert way.lookup_many(iter(())) == []
    assert all(isinstance(answer, tarnwell.Location) for answer in way.lookup_many(MIXED[:9]))


@pytest.mark.parametrize("position", [0, 1, 127, 128, 300, len(MIXED)])
@pytest.mark.parametrize("bad, error, message", REFUSED)
def test_a_refused_item_raises_with_its_index(way, shipped, position, bad, error, message):
    addresses = MIXED[:position] + [bad] + MIXED[position:]
    with pytest.raises(error) as raised:
        way.lookup_many(addresses)
    assert str(raised.value) == f"item {position}: {message}"


def test_errors_none_puts_none_in_place_of_a_refused_item(way, shipped):
    bad = [address for address, _, _ in REFUSED]
    addresses = [item for pair in zip(MIXED, bad * 40) for item in pair]
    answers = way.lookup_many(addresses, errors="none")
    assert answers[1::2] == [None] * len(answers[1::2])
    assert answers[0::2] == way.lookup_many(MIXED[:len(answers[0::2])])


def test_errors_takes_raise_or_none(way, shipped):
    assert way.lookup_many(["1.2.3.4"], errors="raise") == [way.lookup("1.2.3.4")]
    for errors in ("ignore", None, 1):
        with pytest.raises(ValueError, match="errors must be 'raise' or 'none'"):
            way.lookup_many(["1.2.3.4"], errors=errors)


def test_what_the_iteration_raises_passes_unchanged(way, shipped):
    def addresses():
        yield "1.2.3.4"
        raise KeyError("from the iterable")

    with pytest.raises(KeyError, match="from the iterable"):
        way.lookup_many(addresses(), errors="none")
    with pytest.raises(TypeError, match="not iterable"):
        way.lookup_many(5)


def test_a_lookup_many_inside_the_iteration_of_another(way, shipped):
    # The inner call runs while the outer one holds its batch of addresses.
    inner = []

    def addresses():
        for address in MIXED:
            inner.append(way.lookup_many(MIXED[:200]))
            yield address

    expected = [way.lookup(address) for address in MIXED]
    assert way.lookup_many(addresses()) == expected
    assert inner == [expected[:200]] * len(MIXED)


# Answers whose texts share their units, split at another place or of
# another width, each in a /64 of its own.
ALIKE = [("ab", "c"), ("a", "bc"), ("abc", ""), ("", "abc"), ("é", "x"), ("ę", "x"), ("中", "x"), ("", "")]


def reload_sixlode(tmp_path, answers):
    database = tmp_path / "Sixlode.db"
    database.write_bytes(sixlode_db([(f"2001:db8:0:{n:x}::", *answer) for n, answer in enumerate(answers)]))
    assert tarnwell.reload_file(database, tarnwell.Database.SIXLODE) == tarnwell.Database.SIXLODE


def test_answers_alike_in_their_units_stay_apart(way, bare, tmp_path):
    reload_sixlode(tmp_path, ALIKE)
    addresses = [f"2001:db8:0:{n:x}::1" for n in range(len(ALIKE))] * 50
    assert way.lookup_many(addresses) == ALIKE * 50
    assert [way.lookup(address) for address in addresses] == ALIKE * 50


def test_many_distinct_answers_each_come_back_right(way, bare, tmp_path):
    # Far more distinct answers than equal ones could be kept for, so many
    # meet where another answer was; each country text and each local text is
    # in several of them.
    answers = [(f"国{n % 7}", f"AS{n // 3} 网络") for n in range(20_000)]
    reload_sixlode(tmp_path, answers)
    addresses = [f"2001:db8:0:{n:x}::1" for n in range(len(answers))]
    assert way.lookup_many(addresses * 2) == answers * 2


def test_answers_follow_reloads_and_other_libraries(way, bare, shipped_library, tmp_path):
    # Equal answers may come back as one object; a reload or another library
    # must still give what its own data says.
    addresses = [f"2001:db8:0:{n:x}::1" for n in range(len(ALIKE))] * 50
    for answers in (ALIKE, ALIKE[::-1]):
        reload_sixlode(tmp_path, answers)
        assert way.lookup_many(addresses) == answers * 50
    tarnwell.load(shipped_library)
    tarnwell.reload()
    assert way.lookup_many(addresses) == [UNKNOWN] * len(addresses)


def test_other_threads_run_while_a_batch_is_looked_up(shipped):
    # The interpreter lock is released while the engine works, so this thread
    # runs while the other is inside lookup_many and sees it part way through
    # the addresses. A list iterator and ints run no Python code inside the
    # call, so a call that held the lock throughout would show this thread only
    # the states before and after it.
    addresses = [n * 2654435761 % (1 << 32) for n in range(300_000)]
    remaining = iter(addresses)
    finished = threading.Event()
    answers = []

    def work():
        answers.append(tarnwell.lookup_many(remaining))
        finished.set()

    worker = threading.Thread(target=work)
    worker.start()
    seen = set()
    while not finished.is_set():
        seen.add(operator.length_hint(remaining))
    worker.join()
    assert len(answers[0]) == len(addresses)
    assert any(0 < left < len(addresses) for left in seen), sorted(seen)
