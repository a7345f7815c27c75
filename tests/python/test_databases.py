"""The database masks, record counts and reloads."""
import re

import pytest

import tarnwell
from qqwry_writer import qqwry_dat

Database = tarnwell.Database
QQWRY_DAT_RANGES = 547698


def test_the_masks_are_the_headers(built):
    header = built["header"].read_text(encoding="utf-8")
    defined = {name: int(value, 0) for name, value in re.findall(r"#define DB_(\w+)\s+(\w+)", header)}
    assert defined == {name: member.value for name, member in Database.__members__.items()}


def test_the_shipped_file_alone_is_loaded(shipped):
    assert tarnwell.reload() == Database.QQWRY_DAT
    assert tarnwell.record_count(Database.QQWRY_DAT) == QQWRY_DAT_RANGES
    assert tarnwell.record_count() == QQWRY_DAT_RANGES
    assert tarnwell.record_count(Database.SIXLODE | Database.QQWRY_DB) == 0


def test_reloads_answer_with_the_slots_that_loaded(bare, tmp_path):
    assert tarnwell.reload() == Database(0)
    database = tmp_path / "tiny.dat"
    database.write_bytes(qqwry_dat([
        ("0.0.0.0", "9.255.255.255", "低段", ""),
        ("10.0.0.0", "255.255.255.255", "高段", "网"),
    ]))
    loaded = tarnwell.reload_file(str(database), Database.QQWRY_DAT)
    assert loaded is Database.QQWRY_DAT
    assert tarnwell.record_count(Database.QQWRY_DAT) == 2
    assert tarnwell.lookup("10.0.0.1") == ("高段", "网")
    assert tarnwell.reload_file(tmp_path / "absent.dat", Database.QQWRY_DAT) == Database(0)
    assert tarnwell.reload_file(bytes(database), 0) == Database(0)


@pytest.mark.parametrize("mask, error", [
    (-1, ValueError),
    (32, ValueError),
    (1 << 40, ValueError),
    (True, TypeError),
    ("2", TypeError),
    (None, TypeError),
    (2.0, TypeError),
])
def test_masks_outside_the_slots_are_refused(bare, tmp_path, mask, error):
    for call in (tarnwell.record_count, tarnwell.reload,
                 lambda m: tarnwell.reload_file(tmp_path / "x.dat", m)):
        with pytest.raises(error):
            call(mask)


def test_a_path_with_a_nul_is_refused(bare):
    with pytest.raises(ValueError):
        tarnwell.reload_file("qqwry.dat\0x", Database.QQWRY_DAT)
