"""python -m tarnwell, and its agreement with the console tool."""
import json
import os
import random
import shutil
import subprocess
import sys
import threading

import pytest

TIMEOUT = 60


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


def test_json_lines_keep_one_line_per_input(shipped_library):
    # Options may stand among the addresses.
    result = run(shipped_library, "255.255.255.254", "--json", "not-an-address", "::1")
    assert result.returncode == 1
    lines = [json.loads(line) for line in result.stdout.splitlines()]
    assert lines[0] == {"address": "255.255.255.254", "country": "纯真网络", "local": "2024年01月17日IP数据"}
    assert lines[1]["address"] == "not-an-address" and "not an IP address" in lines[1]["error"]
    assert lines[2] == {"address": "::1", "country": "未知数据", "local": ""}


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


def test_a_missing_library_is_a_clear_error(tmp_path):
    result = run(tmp_path / "libTarnwell.so.1", "1.2.3.4")
    assert result.returncode == 2
    assert "libTarnwell.so.1" in result.stderr and "Traceback" not in result.stderr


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
