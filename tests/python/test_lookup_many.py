"""lookup_many: many addresses in one call, through both ways."""
import ipaddress
import operator
import threading

import pytest

import tarnwell
from test_lookup import REFUSED

# Every accepted form, over more items than one batch of the compiled module.
MIXED = ["255.255.255.254", 0x08080808, ipaddress.IPv4Address("1.2.3.4"), "2001:db8::1",
         ipaddress.IPv6Address("::8.8.8.8"), 1 << 32, "114.114.114.114", "10.1"] * 70


def test_answers_are_lookups_in_order(way, shipped):
    expected = [way.lookup(address) for address in MIXED]
    assert way.lookup_many(MIXED) == expected
    # Any iterable: a generator, and nothing at all.
    assert way.lookup_many(address for address in MIXED) == expected
    assert way.lookup_many(iter(())) == []
    assert all(type(answer) is tarnwell.Location for answer in way.lookup_many(MIXED[:9]))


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
