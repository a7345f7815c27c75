"""Offline IP-location lookups through the Tarnwell library.

    >>> import tarnwell
    >>> tarnwell.lookup("8.8.8.8")
    Location(country='美国', local='...')

The library (libTarnwell.so.1, Tarnwell.dll) is found the usual way on first
use, or loaded from a path with load(); it reads its databases from its own
folder. Every function may be called from any thread: lookups and reloads
take the engine's one lock, and each thread has its own result buffers.
"""
from ._lookup import (
    MAX_ADDRESS_TEXT,
    Address,
    Database,
    Location,
    is_ipv4,
    is_ipv6,
    lookup,
    record_count,
    reload,
    reload_file,
)
from ._native import load

__all__ = [
    "MAX_ADDRESS_TEXT",
    "Address",
    "Database",
    "Location",
    "is_ipv4",
    "is_ipv6",
    "load",
    "lookup",
    "record_count",
    "reload",
    "reload_file",
]
