"""Offline IP-location lookups through the Tarnwell library.

    >>> import tarnwell
    >>> tarnwell.lookup("8.8.8.8")
    Location(country='美国', local='...')
    >>> tarnwell.lookup_many(["8.8.8.8", "not an address"], errors="none")
    [Location(country='美国', local='...'), None]
    >>> tarnwell.lookup("218.2.2.2").city
    '南京市'

The library (libTarnwell.so.1, Tarnwell.dll) is found the usual way on first
use, or loaded from a path with load(); it reads its databases from its own
folder. Every function may be called from any thread: a lookup takes no lock
and sees each database as one reload left it, and each thread has its own
result buffers.

lookup and lookup_many are those of the compiled module tarnwell._direct
where it was built, else the ctypes forms; both answer alike.
"""
import ipaddress as _ipaddress

from . import _lookup, _native
from ._lookup import (
    MAX_ADDRESS_TEXT,
    Address,
    Database,
    Location,
    is_ipv4,
    is_ipv6,
    record_count,
    reload,
    reload_file,
)
from ._native import load

if _native.direct is not None:
    _native.direct.setup(Location, _lookup._Ipv6Location, _ipaddress.IPv4Address, _ipaddress.IPv6Address,
                         _native.library, _native.fields.CARRIES_IPV4 if _native.fields is not None else None)
    lookup = _native.direct.lookup
    lookup_many = _native.direct.lookup_many
else:
    lookup = _lookup.lookup
    lookup_many = _lookup.lookup_many

__all__ = [
    "MAX_ADDRESS_TEXT",
    "Address",
    "Database",
    "Location",
    "is_ipv4",
    "is_ipv6",
    "load",
    "lookup",
    "lookup_many",
    "record_count",
    "reload",
    "reload_file",
]
