"""Finding the Tarnwell library and declaring the exports this package calls.

Both ways of calling the library use the one found here: ctypes through the
declarations below, and the compiled module tarnwell._direct (where it was
built) through the addresses of the functions it calls, handed over whenever
a library is loaded."""
from __future__ import annotations

import codecs
import ctypes
import os
import sys
import threading
from typing import Optional

try:
    from . import _direct as direct
except ImportError:
    # Not built (Windows, or no compiler at install time): ctypes alone.
    direct = None

try:
    from . import _fields as fields
except ImportError:
    # Not built (installed from this folder alone, or no C++ compiler): the
    # structured fields of a Location raise, the texts answer as ever.
    fields = None

# Every location text buffer holds this many UTF-16 units, terminator included.
TEXT_CAPACITY = 256

# tw_wchar_t is char16_t on Linux and wchar_t on Windows: two bytes either
# way. ctypes.c_wchar is four bytes on Linux, so the units are plain uint16.
Utf16Unit = ctypes.c_uint16
UTF16 = "utf-16-le" if sys.byteorder == "little" else "utf-16-be"
# The codec's own function: bytes.decode looks the codec up by name each time.
decode_utf16 = codecs.utf_16_le_decode if sys.byteorder == "little" else codecs.utf_16_be_decode

if sys.platform == "win32":
    LIBRARY_NAME = "Tarnwell.dll"
else:
    # The soname: the name the installed library answers to at run time,
    # present without the development files.
    LIBRARY_NAME = "libTarnwell.so.1"


class AddressRecordW(ctypes.Structure):
    _fields_ = [("country", ctypes.POINTER(Utf16Unit)), ("local", ctypes.POINTER(Utf16Unit))]


class Ipv6Address(ctypes.Structure):
    """Passed by value; the low half first."""

    _fields_ = [("low", ctypes.c_uint64), ("high", ctypes.c_uint64)]


# Wide texts cross as bytes objects holding UTF-16 with two zero bytes at the
# end: ctypes hands over the bytes' own storage, where building a uint16 array
# for every call would copy the text once more.
_WIDE_TEXT = ctypes.c_char_p
_RECORD = ctypes.POINTER(AddressRecordW)

_SIGNATURES = {
    "LookupAddressW": (ctypes.c_int32, [_WIDE_TEXT, _RECORD]),
    "LookupAddressIntV4W": (ctypes.c_int32, [ctypes.c_uint32, _RECORD]),
    "LookupAddressIntV6W": (ctypes.c_int32, [Ipv6Address, _RECORD]),
    "GetRecordCount": (ctypes.c_uint64, [ctypes.c_int32]),
    "ReloadDatabaseEx": (ctypes.c_uint32, [ctypes.c_int32]),
    "ReloadDatabaseWithPathW": (ctypes.c_uint32, [ctypes.c_uint32, _WIDE_TEXT]),
    "IsIpv4W": (ctypes.c_bool, [_WIDE_TEXT]),
    "IsIpv6W": (ctypes.c_bool, [_WIDE_TEXT]),
}

_lock = threading.Lock()
_library: Optional[ctypes.CDLL] = None


# The functions tarnwell._direct calls, in the order its bind() takes them.
_DIRECT_CALLS = ("LookupAddressW", "LookupAddressIntV4W", "LookupAddressIntV6W", "IsIpv4W", "IsIpv6W")


def _declare(library: ctypes.CDLL) -> ctypes.CDLL:
    for name, (restype, argtypes) in _SIGNATURES.items():
        try:
            function = getattr(library, name)
        except AttributeError:
            raise OSError(f"{library._name} is not the Tarnwell library: it has no {name}") from None
        function.restype = restype
        function.argtypes = argtypes
    return library


def _use(library: ctypes.CDLL) -> None:
    """Makes `library` the one both ways call; under _lock."""
    global _library
    if direct is not None:
        direct.bind(*(ctypes.cast(getattr(library, name), ctypes.c_void_p).value for name in _DIRECT_CALLS))
    _library = library


def _open_default() -> ctypes.CDLL:
    explicit = os.environ.get("TARNWELL_LIBRARY")
    if explicit:
        return ctypes.CDLL(explicit)
    try:
        # The dynamic loader's own search: LD_LIBRARY_PATH, its cache, the
        # system folders (on Windows, the folders Python lets DLLs load from).
        return ctypes.CDLL(LIBRARY_NAME)
    except OSError:
        # On Windows this also searches PATH. Imported here: it imports
        # subprocess and shutil, some 10 ms at every start of the command.
        from ctypes.util import find_library
        found = find_library("Tarnwell")
        if found:
            return ctypes.CDLL(found)
    raise OSError(
        f"{LIBRARY_NAME} was not found: install Tarnwell, set TARNWELL_LIBRARY to the "
        "library's path, or call tarnwell.load(path)")


def load(path: Optional[os.PathLike | str] = None) -> None:
    """Loads the library from `path`, or as the first lookup would.

    The library reads its databases from its own folder when it is loaded, so
    the path chooses the data too. A later call switches to another library;
    one already loaded stays loaded, with its databases.
    """
    library = _declare(ctypes.CDLL(os.fspath(path)) if path is not None else _open_default())
    with _lock:
        _use(library)


def loaded() -> Optional[ctypes.CDLL]:
    """The library loaded so far, or None: nothing is loaded for asking."""
    return _library


def library() -> ctypes.CDLL:
    """The loaded library, loaded the usual way on first use."""
    if _library is None:
        with _lock:
            if _library is None:
                _use(_declare(_open_default()))
    return _library
