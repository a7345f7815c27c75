"""python -m tarnwell: looks up addresses from the command line or standard input."""
from __future__ import annotations

import argparse
import json
import os
import sys
from typing import Iterable, Iterator, List, Optional, TextIO

from ._lookup import lookup
from ._native import load

USAGE_ERROR = 2


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="python -m tarnwell",
        description="Prints the location of each address: the address, its country text and its "
                    "local text, separated by TABs, one line per address.",
        epilog="A text that is no address is reported on standard error, or with --json as a line "
               "with an \"error\" member; the exit status is then 1.")
    parser.add_argument("addresses", nargs="+", metavar="ADDRESS",
                        help="an IPv4 or IPv6 address; - reads addresses from standard input, "
                             "one a line, and answers each line as it arrives")
    parser.add_argument("--json", action="store_true",
                        help="print one JSON object per line: address, country, local")
    parser.add_argument("--library", metavar="PATH",
                        help="the Tarnwell library to load (default: found the usual way)")
    return parser


def _inputs(arguments: Iterable[str], stdin: TextIO) -> Iterator[str]:
    for argument in arguments:
        if argument == "-":
            for line in stdin:
                yield line.strip()
        else:
            yield argument


def _write(out: TextIO, line: str) -> None:
    out.write(line)
    out.write("\n")


def _answer(address: str, as_json: bool, ascii_only: bool, out: TextIO, err: TextIO) -> bool:
    try:
        country, local = lookup(address)
    except ValueError as error:
        if as_json:
            _write(out, json.dumps({"address": address, "error": str(error)}, ensure_ascii=ascii_only))
        else:
            _write(err, f"tarnwell: {error}")
        return False
    if as_json:
        answer = {"address": address, "country": country, "local": local}
        _write(out, json.dumps(answer, ensure_ascii=ascii_only))
    else:
        _write(out, f"{address}\t{country}\t{local}")
    return True


def main(argv: Optional[List[str]] = None) -> int:
    # Options may stand anywhere among the addresses: `- --json` as well as `--json -`.
    options = _parser().parse_intermixed_args(argv)
    # Answers go out line by line, so a pipe sees each as soon as it is
    # known; a character the output's encoding lacks becomes '?' rather than
    # an error. JSON is escaped to ASCII where the output is not UTF-8.
    sys.stdout.reconfigure(line_buffering=True, errors="replace")
    sys.stdin.reconfigure(errors="replace")
    ascii_only = (sys.stdout.encoding or "").lower().replace("-", "") != "utf8"
    try:
        if options.library:
            load(options.library)
        all_answered = True
        for address in _inputs(options.addresses, sys.stdin):
            all_answered &= _answer(address, options.json, ascii_only, sys.stdout, sys.stderr)
    except OSError as error:
        if isinstance(error, BrokenPipeError):
            # The reader has gone (| head): stop quietly, and keep the
            # interpreter's final flush from failing again.
            os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
            return 1
        print(f"tarnwell: {error}", file=sys.stderr)
        return USAGE_ERROR
    except KeyboardInterrupt:
        return 130
    return 0 if all_answered else 1
