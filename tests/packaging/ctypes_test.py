"""Calls libTarnwell.so from Python through ctypes, as many users will.

A copy of the library sits in a directory of its own beside the shipped
QQWry.dat, which the library loads as it is loaded.

Usage: ctypes_test.py LIBRARY QQWRY_DAT
"""
import ctypes
import locale
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TEXT_CAPACITY = 256
DB_QQWRY_DAT = 0x02
DB_ALL = 31
UNKNOWN = ("未知数据", "")
# The data file's own edition record, at the top of the IPv4 space.
EDITION_ADDRESS = "255.255.255.254"
EDITION = ("纯真网络", "2024年01月17日IP数据")
QQWRY_DAT_RANGES = 547698

# tw_wchar_t is char16_t on Linux: 2-byte UTF-16 units. ctypes.c_wchar is the
# 4-byte wchar_t here and would misread every text.
Utf16Unit = ctypes.c_uint16


class AddressRecordW(ctypes.Structure):
    _fields_ = [("country", ctypes.POINTER(Utf16Unit)), ("local", ctypes.POINTER(Utf16Unit))]


class AddressRecordA(ctypes.Structure):
    _fields_ = [("country", ctypes.c_char_p), ("local", ctypes.c_char_p)]


class Ipv6Address(ctypes.Structure):
    """Passed by value; low half first."""
    _fields_ = [("low", ctypes.c_uint64), ("high", ctypes.c_uint64)]


def declare(lib):
    signatures = {
        "GetAddressA": (ctypes.POINTER(AddressRecordA), [ctypes.c_char_p]),
        "GetAddressW": (ctypes.POINTER(AddressRecordW), [ctypes.POINTER(Utf16Unit)]),
        "GetRecordCount": (ctypes.c_uint64, [ctypes.c_int32]),
        "IsIpv6A": (ctypes.c_bool, [ctypes.c_char_p]),
        "LookupAddressA": (ctypes.c_int32, [ctypes.c_char_p, ctypes.POINTER(AddressRecordA)]),
        "LookupAddressW": (ctypes.c_int32, [ctypes.POINTER(Utf16Unit), ctypes.POINTER(AddressRecordW)]),
        "LookupAddressIntV4A": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(AddressRecordA)]),
        "LookupAddressIntV4W": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(AddressRecordW)]),
        "LookupAddressIntV6A": (ctypes.c_int32, [Ipv6Address, ctypes.POINTER(AddressRecordA)]),
        "LookupAddressIntV6W": (ctypes.c_int32, [Ipv6Address, ctypes.POINTER(AddressRecordW)]),
    }
    for name, (restype, argtypes) in signatures.items():
        function = getattr(lib, name)
        function.restype = restype
        function.argtypes = argtypes


def utf16(text):
    encoded = text.encode("utf-16-le") + b"\0\0"
    return (Utf16Unit * (len(encoded) // 2)).from_buffer_copy(encoded)


def from_utf16(units):
    length = 0
    while units[length]:
        length += 1
    return ctypes.string_at(units, 2 * length).decode("utf-16-le")


class NarrowResult:
    """Two caller-owned buffers of TEXT_CAPACITY bytes."""

    def __init__(self):
        self._buffers = [ctypes.create_string_buffer(TEXT_CAPACITY) for _ in range(2)]
        self.record = AddressRecordA(*(ctypes.cast(b, ctypes.c_char_p) for b in self._buffers))

    def texts(self):
        return tuple(b.value.decode("utf-8") for b in self._buffers)


class WideResult:
    """Two caller-owned buffers of TEXT_CAPACITY UTF-16 units."""

    def __init__(self):
        self._buffers = [(Utf16Unit * TEXT_CAPACITY)() for _ in range(2)]
        self.record = AddressRecordW(*(ctypes.cast(b, ctypes.POINTER(Utf16Unit)) for b in self._buffers))

    def texts(self):
        return tuple(from_utf16(b) for b in self._buffers)


def ipv4_number(text):
    a, b, c, d = (int(part) for part in text.split("."))
    return a << 24 | b << 16 | c << 8 | d


lib = None
library_dir = None


def setUpModule():
    global lib, library_dir
    # The A forms speak the LC_CTYPE codeset, which Python takes from the
    # environment; under the C locale they speak UTF-8 whatever the caller's.
    locale.setlocale(locale.LC_ALL, "C")
    library_dir = tempfile.TemporaryDirectory()
    shutil.copyfile(LIBRARY, os.path.join(library_dir.name, "libTarnwell.so"))
    shutil.copyfile(QQWRY_DAT, os.path.join(library_dir.name, "qqwry.dat"))
    lib = ctypes.CDLL(os.path.join(library_dir.name, "libTarnwell.so"))
    declare(lib)


def tearDownModule():
    library_dir.cleanup()


class LoadedBesideTheLibrary(unittest.TestCase):
    def test_the_shipped_database_alone_is_loaded(self):
        self.assertEqual(lib.GetRecordCount(DB_QQWRY_DAT), QQWRY_DAT_RANGES)
        self.assertEqual(lib.GetRecordCount(DB_ALL), QQWRY_DAT_RANGES)


    def test_a_process_that_loaded_it_exits_cleanly(self):
        # The library frees its databases when the process ends, whatever
        # has already been torn down by then; every script that used it ends so.
        script = "import ctypes, sys; sys.exit(ctypes.CDLL(sys.argv[1]).GetRecordCount(%d) == 0)" % DB_ALL
        library = os.path.join(library_dir.name, "libTarnwell.so")
        exit_status = subprocess.run([sys.executable, "-c", script, library]).returncode
        self.assertEqual(exit_status, 0, "exit status of a process that loaded the library")


class Lookups(unittest.TestCase):
    def lookup_texts(self, address):
        """The answer for one IPv4 address through each caller-buffer form."""
        number = ipv4_number(address)
        forms = {
            "LookupAddressA": (NarrowResult, lambda r: lib.LookupAddressA(address.encode(), r)),
            "LookupAddressW": (WideResult, lambda r: lib.LookupAddressW(utf16(address), r)),
            "LookupAddressIntV4A": (NarrowResult, lambda r: lib.LookupAddressIntV4A(number, r)),
            "LookupAddressIntV4W": (WideResult, lambda r: lib.LookupAddressIntV4W(number, r)),
        }
        answers = {}
        for name, (result_type, call) in forms.items():
            result = result_type()
            self.assertEqual(call(ctypes.byref(result.record)), 2, name)
            answers[name] = result.texts()
        return answers

    def test_every_form_gives_the_edition_record(self):
        for name, texts in self.lookup_texts(EDITION_ADDRESS).items():
            with self.subTest(name):
                self.assertEqual(texts, EDITION)

    def test_forms_agree_on_real_addresses(self):
        for address in ("1.2.3.4", "8.8.8.8", "114.114.114.114"):
            with self.subTest(address):
                answers = self.lookup_texts(address)
                first = answers["LookupAddressA"]
                self.assertNotEqual(first, UNKNOWN)
                self.assertEqual(set(answers.values()), {first})

    def test_static_records(self):
        narrow = lib.GetAddressA(EDITION_ADDRESS.encode()).contents
        self.assertEqual((narrow.country.decode(), narrow.local.decode()), EDITION)
        wide = lib.GetAddressW(utf16(EDITION_ADDRESS)).contents
        self.assertEqual((from_utf16(wide.country), from_utf16(wide.local)), EDITION)

    def test_ipv6_by_value_without_an_ipv6_database(self):
        # 2001:db8::1; a struct passed the wrong way would misplace the record pointer.
        address = Ipv6Address(low=1, high=0x20010DB800000000)
        narrow, wide = NarrowResult(), WideResult()
        self.assertEqual(lib.LookupAddressIntV6A(address, ctypes.byref(narrow.record)), 2)
        self.assertEqual(lib.LookupAddressIntV6W(address, ctypes.byref(wide.record)), 2)
        self.assertEqual(narrow.texts(), UNKNOWN)
        self.assertEqual(wide.texts(), UNKNOWN)
        self.assertTrue(lib.IsIpv6A(b"2001:db8::1"))
        self.assertFalse(lib.IsIpv6A(b"1.2.3.4"))

    def test_none_is_a_null_argument(self):
        result = NarrowResult()
        self.assertEqual(lib.LookupAddressA(None, ctypes.byref(result.record)), 0)
        self.assertEqual(lib.LookupAddressA(b"1.2.3.4", None), 0)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    LIBRARY, QQWRY_DAT = sys.argv[1:]
    unittest.main(argv=sys.argv[:1])
