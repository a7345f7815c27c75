"""python -m tarnwell, and its agreement with the console tool."""
import json
import os
import random
import shutil
import subprocess
import sys
import threading

import pytest

import tarnwell
from tarnwell import _native

TIMEOUT = 60
# What --json adds where the compiled fields module is there, for texts that name no place.
NO_FIELDS = dict.fromkeys(tarnwell._lookup.FIELD_NAMES) if _native.fields is not None else {}


def run(library, *arguments, stdin=""):
    return subprocess.run(
        [sys.executable, "-m", "tarnwell", "--library", str(library), *arguments],
        input=stdin, capture_output=True, text=True, encoding="utf-8", timeout=TIMEOUT,
        env={**os.environ, "PYTHONIOENCODING": "utf-8"})


def test_one_tab_separated_line_per_address(shipped_library):
    result = run(shipped_library, "255.255.255.254", "2001:db8::1")
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines() == [
        "255.255.255.254\t纯真网络\t2024年01月17日IP数据",
        "2001:db8::1\t未知数据\t",
    ]


def test_blank_lines_of_standard_input_stay_blank_lines(shipped_library):
    for options in ([], ["--json"]):
        result = run(shipped_library, *options, "-", stdin="\n255.255.255.254\n\u3000\n")
        assert result.returncode == 0, result.stderr
        lines = result.stdout.split("\n")
        assert len(lines) == 4 and lines[0] == lines[2] == lines[3] == "" and "255.255.255.254" in lines[1]


def test_json_lines_keep_one_line_per_input(shipped_library):
    # Options may stand among the addresses.
    result = run(shipped_library, "255.255.255.254", "--json", "not-an-address", "::1")
    assert result.returncode == 1
    lines = [json.loads(line) for line in result.stdout.splitlines()]
    assert lines[0] == {"address": "255.255.255.254", "country": "纯真网络", "local": "2024年01月17日IP数据",
                        **NO_FIELDS}
    assert lines[1]["address"] == "not-an-address" and "not an IP address" in lines[1]["error"]
    assert lines[2] == {"address": "::1", "country": "未知数据", "local": "", **NO_FIELDS}


def test_a_rejected_text_goes_to_standard_error_and_the_rest_is_answered(shipped_library):
    result = run(shipped_library, "abc", "255.255.255.254")
    assert result.returncode == 1
    assert "not an IP address: 'abc'" in result.stderr
    assert result.stdout == "255.255.255.254\t纯真网络\t2024年01月17日IP数据\n"


def test_standard_input_is_read_among_the_arguments(shipped_library):
    result = run(shipped_library, "::1", "-", "2001:db8::2", stdin="255.255.255.254\n  1.2.3.4 \r\n")
    assert result.returncode == 0, result.stderr
    addresses = [line.split("\t")[0] for line in result.stdout.splitlines()]
    assert addresses == ["::1", "255.255.255.254", "1.2.3.4", "2001:db8::2"]


@pytest.mark.parametrize("library", ["missing/libTarnwell.so.1", "libc.so.6"])
def test_a_library_that_cannot_serve_is_a_clear_error(tmp_path, library):
    # Missing, or a library that is not Tarnwell's.
    result = run(tmp_path / library if "/" in library else library, "1.2.3.4")
    assert result.returncode == 2
    assert library.split("/")[-1] in result.stderr and "Traceback" not in result.stderr, result.stderr


def test_standard_input_is_answered_line_by_line(shipped_library):
    process = subprocess.Popen(
        [sys.executable, "-m", "tarnwell", "--library", str(shipped_library), "--json", "-"],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, encoding="utf-8",
        env={**os.environ, "PYTHONIOENCODING": "utf-8"})
    # A reader that waits for the answer while standard input stays open:
    # an answer held back until the end of input would never arrive.
    timer = threading.Timer(TIMEOUT, process.kill)
    timer.start()
    try:
        for address in ("255.255.255.254", "::1"):
            process.stdin.write(address + "\n")
            process.stdin.flush()
            answer = json.loads(process.stdout.readline())
            assert answer["address"] == address
        process.stdin.close()
        assert process.wait() == 0
    finally:
        timer.cancel()
        process.kill()
        process.stdout.close()


def quillet_blocks(built, folder, addresses):
    quillet = folder / "Quillet"
    shutil.copyfile(built["quillet"], quillet)
    quillet.chmod(0o755)
    shutil.copyfile(built["qqwry_dat"], folder / "qqwry.dat")
    result = subprocess.run([str(quillet), *addresses], capture_output=True, timeout=TIMEOUT,
                            env={**os.environ, "LC_ALL": "C.UTF-8"})
    assert result.returncode == 0
    return result.stdout.decode("utf-8").split("\n\n")[:-1]


def test_answers_agree_with_the_console_tool(built, shipped_library, tmp_path):
    # Addresses spread over the whole IPv4 space, the ends of the space, and
    # IPv6 texts; the same QQWry.dat beside both.
    draw = random.Random(1728)
    addresses = ["0.0.0.0", "255.255.255.255", "10.1", "::ffff:1.2.3.4", "2001:200::1"]
    addresses += [".".join(str(draw.randrange(256)) for _ in range(4)) for _ in range(300)]
    blocks = quillet_blocks(built, tmp_path, addresses)
    result = run(shipped_library, "--json", *addresses)
    assert result.returncode == 0, result.stderr
    answers = [json.loads(line) for line in result.stdout.splitlines()]
    assert len(blocks) == len(answers) == len(addresses)
    for block, answer in zip(blocks, answers):
        assert block == f" IP : {answer['address']}\n地址: {answer['country']} {answer['local']}"


def run_shell(library, redirections, *arguments, stdin=""):
    """The command under bash with standard streams closed or redirected."""
    command = '"$0" -m tarnwell --library "$1" "${@:2}" ' + redirections
    return subprocess.run(
        ["bash", "-c", command, sys.executable, str(library), *arguments],
        input=stdin.encode("utf-8"), capture_output=True, timeout=TIMEOUT,
        env={**os.environ, "PYTHONIOENCODING": "utf-8"})


EDITION_LINE = "255.255.255.254\t纯真网络\t2024年01月17日IP数据\n"


@pytest.mark.parametrize("redirections, status, stdout, stderr", [
    # Standard input closed: what the arguments ask is answered, `-` is reported.
    ("<&-", 2, EDITION_LINE, "tarnwell: standard input is closed\n"),
    # Nowhere to answer: said on standard error.
    (">&-", 2, "", "tarnwell: standard output is closed\n"),
    # Nowhere to report the bad line: every other line is still answered.
    ("2>&-", 1, EDITION_LINE * 2, None),
    ("2>/dev/full", 1, EDITION_LINE * 2, None),
])
def test_a_missing_standard_stream_is_no_crash(shipped_library, redirections, status, stdout, stderr):
    result = run_shell(shipped_library, redirections, "-", "255.255.255.254",
                       stdin="255.255.255.254\nbad\n")
    assert result.returncode == status, result.stderr
    assert result.stdout.decode("utf-8") == stdout
    if stderr is not None:
        assert result.stderr.decode("utf-8") == stderr


def test_output_that_cannot_be_written_is_reported(shipped_library):
    result = run_shell(shipped_library, ">/dev/full", "-", stdin="255.255.255.254\n" * 10)
    assert result.returncode == 2
    assert result.stderr.decode("utf-8") == "tarnwell: cannot write the answers: [Errno 28] No space left on device\n"


def test_bad_lines_are_reported_by_number_and_the_rest_answered(shipped_library):
    # More lines than one read takes, with bad ones on both sides of the
    # reads' boundaries, and line ends of every kind.
    # A blank line is no error: it stays a blank line.
    good = "255.255.255.254"
    lines = [good] * 20_000
    bad = {3: "abc", 5: "1." + "1" * 120, 6: "1.2.3.4\0", 4_400: "地址" * 5, 19_999: "::1::2::3"}
    for number, text in bad.items():
        lines[number - 1] = text
    blank = {4, 15_000}
    for number in blank:
        lines[number - 1] = " \t"
    stdin = "\n".join(lines[:10]) + "\r\n" + "\r".join(lines[10:20]) + "\r" + "\n".join(lines[20:])
    result = run(shipped_library, "-", stdin=stdin)
    assert result.returncode == 1
    assert result.stdout == "".join("\n" if number in blank else EDITION_LINE
                                    for number in range(1, len(lines) + 1) if number not in bad)
    assert result.stderr.splitlines() == [
        "tarnwell: line 3: not an IP address: 'abc'",
        "tarnwell: line 5: address is longer than 99 characters",
        "tarnwell: line 6: address contains a NUL character",
        "tarnwell: line 4400: not an IP address: '地址地址地址地址地址'",
        "tarnwell: line 19999: not an IP address: '::1::2::3'",
    ]


def test_standard_input_agrees_with_lookup_many(shipped_library):
    # The batches of the command answer as the package does, address by address.
    draw = random.Random(1729)
    addresses = [".".join(str(draw.randrange(256)) for _ in range(4)) for _ in range(6_000)]
    addresses += [f"2001:db8::{n:x}" for n in range(100)]
    result = run(shipped_library, "--json", "-", stdin="\n".join(addresses) + "\n")
    assert result.returncode == 0, result.stderr
    check = subprocess.run(
        [sys.executable, "-c", "import json, sys, tarnwell\n"
         "tarnwell.load(sys.argv[1])\n"
         "fields = tarnwell._lookup.fields_of if tarnwell._native.fields else lambda answer: {}\n"
         "for a, answer in zip(sys.argv[2:], tarnwell.lookup_many(sys.argv[2:])):\n"
         "    c, l = answer\n"
         "    print(json.dumps({'address': a, 'country': c, 'local': l, **fields(answer)}, ensure_ascii=False))\n",
         str(shipped_library), *addresses],
        capture_output=True, text=True, encoding="utf-8", timeout=TIMEOUT,
        env={**os.environ, "PYTHONIOENCODING": "utf-8"})
    assert check.returncode == 0, check.stderr
    assert result.stdout == check.stdout
