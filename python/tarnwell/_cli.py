"""python -m tarnwell: looks up addresses from the command line or standard input."""
from __future__ import annotations

import argparse
import codecs
import io
import json
import os
import sys
from typing import Iterator, List, Optional, Sequence, TextIO, Tuple

from . import _native, lookup, lookup_many
from ._lookup import _loaded_mask, fields_of
from ._native import library, load

BAD_ADDRESS = 1
FAILURE = 2

# What one read of standard input takes at most: a pipe hands over what it
# holds, so a slow writer is still answered line by line.
BLOCK = 1 << 16
# Lines looked up, formatted and written together. A whole block's output
# (its str, its encoding and the encoder's work space) would be larger than
# what the allocator serves from memory it keeps, and new pages, each faulted
# in at its first touch, cost more than the lookups; pieces of this many lines
# stay well below that and reuse the same memory.
PIECE = 256


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="python -m tarnwell",
        description="Prints the location of each address: the address, its country text and its "
                    "local text, separated by TABs, one line per address.",
        epilog="A text that is no address is reported on standard error (a line of standard "
               "input with its number), or with --json as a line with an \"error\" member; the "
               "other addresses are answered and the exit status is then 1. A standard stream "
               "that is needed and missing, or output that cannot be written, gives status 2.")
    parser.add_argument("addresses", nargs="+", metavar="ADDRESS",
                        help="an IPv4 or IPv6 address; - reads addresses from standard input, "
                             "one a line, and answers each line as it arrives")
    parser.add_argument("--json", action="store_true",
                        help="print one JSON object per line: address, country, local and, where the "
                             "compiled module tarnwell._fields is installed, the structured fields "
                             "(null where the texts give none)")
    parser.add_argument("--library", metavar="PATH",
                        help="the Tarnwell library to load (default: found the usual way)")
    return parser


class _Messages:
    """Standard error, which may be closed or unwritable (2>&-, 2>/dev/full):
    then a message is lost, never the run."""

    def __init__(self, stream: Optional[TextIO]) -> None:
        self.stream = stream

    def say(self, text: str) -> None:
        if self.stream is None:
            return
        try:
            self.stream.write(f"tarnwell: {text}\n")
            self.stream.flush()
        except (OSError, ValueError):
            # Nowhere to say it. The interpreter's own flush at exit would
            # fail on what is left in the buffer: it no longer sees the stream.
            self.stream = sys.stderr = None


# A batch of texts to answer, and the number of the line of standard input
# the first one came from (None: command-line arguments).
Batch = Tuple[Optional[int], List[str]]


def _standard_input_blocks(stdin: TextIO, first: int, messages: _Messages,
                           failures: List[str]) -> Iterator[Batch]:
    """The stripped lines of standard input, as many as each read brings."""
    fd = stdin.fileno()
    # The text stream's own decoding (encoding, "replace") and its universal
    # newlines, over reads of whatever the pipe holds.
    decoder = io.IncrementalNewlineDecoder(
        codecs.getincrementaldecoder(stdin.encoding or "utf-8")("replace"), translate=True)
    pending = ""
    number = first
    while True:
        try:
            block = os.read(fd, BLOCK)
        except OSError as error:
            messages.say(f"cannot read standard input: {error}")
            failures.append("stdin")
            block = b""
        lines = (pending + decoder.decode(block, final=not block)).split("\n")
        pending = lines.pop()
        if not block and pending:
            lines.append(pending)
        if lines:
            yield number, list(map(str.strip, lines))
            number += len(lines)
        if not block:
            return


def _batches(arguments: Sequence[str], stdin: Optional[TextIO], messages: _Messages,
             failures: List[str]) -> Iterator[Batch]:
    given: List[str] = []
    number = 1
    for argument in arguments:
        if argument != "-":
            given.append(argument)
            continue
        if given:
            yield None, given
            given = []
        if stdin is None:
            messages.say("standard input is closed")
            failures.append("stdin")
            continue
        for batch in _standard_input_blocks(stdin, number, messages, failures):
            number = batch[0] + len(batch[1])
            yield batch
    if given:
        yield None, given


def _refusal(text: str) -> str:
    try:
        lookup(text)
    except (TypeError, ValueError) as error:
        return str(error)
    raise AssertionError(f"{text!r} was refused in a batch and answered alone")


def _answer(batch: Batch, as_json: bool, ascii_only: bool, messages: _Messages) -> Tuple[str, int]:
    """The output for one batch, and how many of its texts were no address."""
    first, texts = batch
    # A blank line of standard input stays a blank line of the output, so the
    # answers keep lining up with their lines; a blank argument is an error.
    from_input = first is not None
    answers = lookup_many(texts, errors="none")
    if not as_json:
        # One comprehension for the rows; a batch with texts that were no
        # address, seldom any, is gone through again.
        rows = [f"{text}\t{answer[0]}\t{answer[1]}\n" for text, answer in zip(texts, answers) if answer is not None]
        if len(rows) == len(texts):
            return "".join(rows), 0
        rows = []
        refused = 0
        for index, (text, answer) in enumerate(zip(texts, answers)):
            if answer is not None:
                rows.append(f"{text}\t{answer[0]}\t{answer[1]}\n")
            elif from_input and not text:
                rows.append("\n")
            else:
                refused += 1
                error = _refusal(text)
                messages.say(error if first is None else f"line {first + index}: {error}")
        return "".join(rows), refused
    # Without the compiled fields module the lines carry the texts alone. The
    # slots are asked once for the batch, not for each of its answers.
    loaded = _loaded_mask() if _native.fields is not None else None
    rows = []
    refused = 0
    for text, answer in zip(texts, answers):
        if answer is not None:
            row = {"address": text, "country": answer[0], "local": answer[1]}
            if loaded is not None:
                row.update(fields_of(answer, loaded))
            rows.append(json.dumps(row, ensure_ascii=ascii_only))
            continue
        if from_input and not text:
            rows.append("")
            continue
        refused += 1
        rows.append(json.dumps({"address": text, "error": _refusal(text)}, ensure_ascii=ascii_only))
    rows.append("")
    return "\n".join(rows), refused


def _output_lost(out: TextIO, error: OSError, messages: _Messages) -> int:
    # What is left in the stream's buffer goes nowhere, so the interpreter's
    # final flush does not fail again.
    os.dup2(os.open(os.devnull, os.O_WRONLY), out.fileno())
    if isinstance(error, BrokenPipeError):
        # The reader has gone (| head): stop quietly.
        return BAD_ADDRESS
    messages.say(f"cannot write the answers: {error}")
    return FAILURE


def main(argv: Optional[List[str]] = None) -> int:
    # Options may stand anywhere among the addresses: `- --json` as well as `--json -`.
    options = _parser().parse_intermixed_args(argv)
    messages = _Messages(sys.stderr)
    out = sys.stdout
    if out is None:
        messages.say("standard output is closed")
        return FAILURE
    # Each batch's answers go out in one write, flushed at once, so a pipe
    # sees each line as soon as it is answered. A character the output's
    # encoding lacks becomes '?' rather than an error. JSON is escaped to
    # ASCII where the output is not UTF-8.
    out.reconfigure(line_buffering=False, errors="replace")
    ascii_only = (out.encoding or "").lower().replace("-", "") != "utf8"
    try:
        if options.library:
            load(options.library)
        else:
            library()
    except OSError as error:
        messages.say(str(error))
        return FAILURE
    failures: List[str] = []
    refused = 0
    try:
        for first, texts in _batches(options.addresses, sys.stdin, messages, failures):
            try:
                for at in range(0, len(texts), PIECE):
                    piece = (None if first is None else first + at, texts[at:at + PIECE])
                    text, bad = _answer(piece, options.json, ascii_only, messages)
                    refused += bad
                    out.write(text)
                out.flush()
            except OSError as error:
                return _output_lost(out, error, messages)
    except KeyboardInterrupt:
        return 130
    if failures:
        return FAILURE
    return BAD_ADDRESS if refused else 0
