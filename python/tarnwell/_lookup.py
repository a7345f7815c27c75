"""Lookups, address tests and database reloads over the library's W forms,
through ctypes. tarnwell._direct, where it was built, answers lookup and
lookup_many in place of the forms here, alike in every answer and error."""
from __future__ import annotations

import ctypes
import enum
import functools
import ipaddress
import os
import threading
from typing import Any, Dict, Iterable, List, NamedTuple, Optional, Tuple, Union

from . import _native

# The engine's narrow address forms hold 100 characters with the terminator;
# the same bound for every text keeps the answer independent of the form.
MAX_ADDRESS_TEXT = 99

_IPV4_END = 1 << 32
_IPV6_END = 1 << 128
_HALF = (1 << 64) - 1


class Database(enum.IntFlag):
    """The engine's database slots, as masks for reloads and record counts."""

    MYIP_V4 = 0x01
    QQWRY_DAT = 0x02
    SIXLODE = 0x04
    MYIP_V6 = 0x08
    QQWRY_DB = 0x10
    ALL = 31


# The structured fields, in the order tarnwell._fields.read gives them.
FIELD_NAMES = ("country_code", "country_name", "continent_code", "province", "province_code", "city", "operator",
               "asn", "as_name")

_SLOTS = (Database.MYIP_V4, Database.QQWRY_DAT, Database.SIXLODE, Database.MYIP_V6, Database.QQWRY_DB)


def _loaded_mask() -> int:
    """The slots that hold ranges in the library loaded now, 0 when none is.

    The library does not say which database answered; the fields module
    derives it from the family the answer came from and the engine's order
    over these slots (QQWry.db, else QQWry.dat, for IPv4; Sixlode.db for
    IPv6; MyIP.dbf where it is the family's only one)."""
    library = _native.loaded()
    if library is None:
        return 0
    return sum(int(slot) for slot in _SLOTS if library.GetRecordCount(int(slot)))


# Answers recur: each distinct one is read once while it stays among the
# latest few thousand.
@functools.lru_cache(maxsize=4096)
def _read_fields(country: str, local: str, ipv4_answer: bool, loaded: int) -> Tuple[Any, ...]:
    # Lone surrogates, which an answer may hold, pass as bytes that are no
    # UTF-8 and name nothing.
    return _native.fields.read(country.encode("utf-8", "surrogatepass"), local.encode("utf-8", "surrogatepass"),
                               ipv4_answer, loaded)


def _field(index: int, doc: str) -> property:
    return property(lambda location: location._structured()[index], doc=doc)


class Location(NamedTuple):
    """A lookup's answer: a country or broad area, then a finer place or network.

    It is the pair (country, local) in every way a tuple is. Its structured
    fields are read from the two texts on first access, as the database that
    answered writes them: None where the texts give none. They need the
    compiled module tarnwell._fields; without it they raise RuntimeError. A
    Location made by hand is read as an answer of the IPv4 databases.
    """

    country: str
    local: str

    def __repr__(self) -> str:
        return f"Location(country={self.country!r}, local={self.local!r})"

    def _structured(self, loaded: Optional[int] = None) -> Tuple[Any, ...]:
        if _native.fields is None:
            raise RuntimeError("the structured fields need the compiled module tarnwell._fields, "
                               "which this installation of tarnwell lacks")
        return _read_fields(self[0], self[1], not isinstance(self, _Ipv6Location),
                            _loaded_mask() if loaded is None else loaded)

    country_code = _field(0, "ISO 3166-1 alpha-2 code of the country ('CN'), or None.")
    country_name = _field(1, "The country's Chinese name, as the converter writes it ('中国'), or None.")
    continent_code = _field(2, "'AS', 'EU', 'NA', 'SA', 'AF', 'OC' or 'AN', or None.")
    province = _field(3, "The province of China ('江苏省'), or None.")
    province_code = _field(4, "Its ISO 3166-2 code ('CN-JS'), or None.")
    city = _field(5, "The city or prefecture as the text writes it ('南京市'), or None.")
    operator = _field(6, "The operator as the text writes it ('电信', '联通', '移动', '教育网'), or None.")
    asn = _field(7, "The AS number of a range list's answer (4134), or None.")
    as_name = _field(8, "The AS's name as the answer gives it, or None.")


class _Ipv6Location(Location):
    """An answer of the IPv6 databases: equal to, and shown as, a Location."""

    __slots__ = ()


def fields_of(location: Location, loaded: Optional[int] = None) -> Dict[str, Any]:
    """The structured fields of a Location by name, for output; `loaded`, the
    slots as _loaded_mask() gives them, saves asking the library for each of
    many answers."""
    return dict(zip(FIELD_NAMES, location._structured(loaded)))


# What Location._make does, without its checks: the answer is always a pair.
_new_location = tuple.__new__


def _carries_ipv4(number: int) -> bool:
    """Whether the engine answers the IPv6 number from its IPv4 databases."""
    return _native.fields is not None and _native.fields.answers_as_ipv4(number)


def _text_carries_ipv4(text: str) -> bool:
    # Read by the standard parser; a form only the engine's looser reader
    # takes is taken as answered by the IPv6 databases.
    if _native.fields is None:
        return False
    try:
        return _carries_ipv4(int(ipaddress.IPv6Address(text)))
    except ValueError:
        return False

Address = Union[str, int, ipaddress.IPv4Address, ipaddress.IPv6Address]


_CAPACITY = _native.TEXT_CAPACITY


class _Result(threading.local):
    """Each thread's own result buffers, reused for its every lookup: one
    block for both texts, `country` in the first half and `local` in the
    second, so that one copy reads both."""

    def __init__(self) -> None:
        units = (_native.Utf16Unit * (2 * _CAPACITY))()
        start = ctypes.addressof(units)
        unit_pointer = ctypes.POINTER(_native.Utf16Unit)
        record = _native.AddressRecordW(
            ctypes.cast(start, unit_pointer),
            ctypes.cast(start + _CAPACITY * ctypes.sizeof(_native.Utf16Unit), unit_pointer))
        self.parts = (units, ctypes.pointer(record))


_result = _Result()


def _call(function, address, ipv6_answer: bool) -> Location:
    units, record = _result.parts
    # The engine writes nothing when a loaded database has no range for the
    # address: emptied buffers keep this thread's previous answer from coming
    # back as this one.
    units[0] = units[_CAPACITY] = 0
    function(address, record)
    # Each half decoded on its own: a surrogate pair in `country` becomes one
    # character, so an offset into one decoding of both would miss `local`.
    raw = bytes(units)
    half = len(raw) // 2
    country = _native.decode_utf16(raw[:half], "surrogatepass")[0]
    local = _native.decode_utf16(raw[half:], "surrogatepass")[0]
    return _new_location(_Ipv6Location if ipv6_answer else Location,
                         (country.partition("\0")[0], local.partition("\0")[0]))


def _wide(text: object, what: str) -> bytes:
    if not isinstance(text, str):
        raise TypeError(f"{what} must be str, not {type(text).__name__}")
    if "\0" in text:
        raise ValueError(f"{what} contains a NUL character")
    if len(text) > MAX_ADDRESS_TEXT:
        raise ValueError(f"{what} is longer than {MAX_ADDRESS_TEXT} characters")
    # Lone surrogates pass as they are: the engine takes any UTF-16 units.
    return text.encode(_native.UTF16, "surrogatepass") + b"\0\0"


def _mask(mask: object) -> int:
    if isinstance(mask, bool) or not isinstance(mask, int):
        raise TypeError(f"mask must be a Database flag or int, not {type(mask).__name__}")
    if mask < 0 or int(mask) & ~int(Database.ALL):
        raise ValueError(f"mask {mask!r} has bits outside Database.ALL (31)")
    return int(mask)


def _ipv6(number: int) -> _native.Ipv6Address:
    return _native.Ipv6Address(number & _HALF, number >> 64)


def lookup(address: Address) -> Location:
    """The two location texts of an IPv4 or IPv6 address.

    A text is read as the console tool reads it: IPv6 when the engine's IPv6
    test accepts it, else IPv4 when it has a dot; numbers read as the engine
    reads them ("10.1" is 10.1.0.0). An int below 2**32 is IPv4, a larger one
    IPv6, as with ipaddress.ip_address; pass an IPv6Address for the IPv6
    numbers below that. Only the /64 prefix decides an IPv6 answer, except
    that an IPv6 address carrying an IPv4 one (::ffff:a.b.c.d,
    64:ff9b::a.b.c.d, 2002:AABB:CCDD::/48) answers as that IPv4 address. An
    address that no range of a loaded database covers gives two empty texts.
    """
    library = _native.library()
    if isinstance(address, str):
        text = _wide(address, "address")
        if library.IsIpv6W(text):
            return _call(library.LookupAddressW, text, not _text_carries_ipv4(address))
        if not library.IsIpv4W(text):
            raise ValueError(f"not an IP address: {address!r}")
        return _call(library.LookupAddressW, text, False)
    if isinstance(address, ipaddress.IPv4Address):
        return _call(library.LookupAddressIntV4W, int(address), False)
    if isinstance(address, ipaddress.IPv6Address):
        number = int(address)
        return _call(library.LookupAddressIntV6W, _ipv6(number), not _carries_ipv4(number))
    if isinstance(address, int) and not isinstance(address, bool):
        if 0 <= address < _IPV4_END:
            return _call(library.LookupAddressIntV4W, address, False)
        if _IPV4_END <= address < _IPV6_END:
            return _call(library.LookupAddressIntV6W, _ipv6(address), not _carries_ipv4(address))
        raise ValueError(f"{address} is outside the IPv4 and IPv6 address range")
    raise TypeError(
        "address must be str, int, IPv4Address or IPv6Address, "
        f"not {type(address).__name__}")


def lookup_many(addresses: Iterable[Address], *, errors: str = "raise") -> List[Optional[Location]]:
    """The locations of many addresses, in their order.

    Each address is any form lookup() takes. An address lookup() would refuse
    raises its TypeError or ValueError with "item N: " (its index) in front
    of the message; with errors="none" its place holds None instead.
    """
    if errors not in ("raise", "none"):
        raise ValueError(f"errors must be 'raise' or 'none', not {errors!r}")
    _native.library()
    answers: List[Optional[Location]] = []
    for index, address in enumerate(addresses):
        try:
            answers.append(lookup(address))
        except (TypeError, ValueError) as error:
            if errors == "raise":
                raise type(error)(f"item {index}: {error}") from None
            answers.append(None)
    return answers


def is_ipv4(text: str) -> bool:
    """The engine's coarse IPv4 test: a dot, and a first character from blank to '@'."""
    return _native.library().IsIpv4W(_wide(text, "text"))


def is_ipv6(text: str) -> bool:
    """The engine's coarse IPv6 test: two to seven colons, groups that fit 16 bits."""
    return _native.library().IsIpv6W(_wide(text, "text"))


def record_count(mask: Union[Database, int] = Database.ALL) -> int:
    """The number of ranges in the slots of `mask`, as last loaded."""
    return _native.library().GetRecordCount(_mask(mask))


def reload(mask: Union[Database, int] = Database.ALL) -> Database:
    """Reloads the slots of `mask` from the library's folder; the slots that loaded."""
    return Database(_native.library().ReloadDatabaseEx(_mask(mask)))


def reload_file(path: Union[str, os.PathLike], mask: Union[Database, int]) -> Database:
    """Loads the one file `path` into every slot of `mask`; the slots that loaded."""
    text = os.fspath(path)
    if isinstance(text, bytes):
        text = os.fsdecode(text)
    if "\0" in text:
        raise ValueError("path contains a NUL character")
    wide = text.encode(_native.UTF16, "surrogatepass") + b"\0\0"
    return Database(_native.library().ReloadDatabaseWithPathW(_mask(mask), wide))
