"""What an update changes, worked out from the country lists of the two
editions: ranges added, removed and changed (a range is its first and last
address), by country and, for ranges in China, by the AS that announces them;
the addresses whose country changed, as a share of the family's space; and
the largest stretches of such addresses.

Only the lines that differ are read as ranges, so a daily update that
touches a few thousand lines is reported in well under a second. An address
a differing line does not cover has no country in that edition for this
count (an unchanged wider range around it is not consulted)."""
from __future__ import annotations

import bisect
import csv
import heapq
import ipaddress
import socket
from collections import Counter, defaultdict
from pathlib import Path
from typing import Dict, List, Optional, Tuple

from .lists import open_list, read_index

COUNTRY_LISTS = {"IPv4": "geo-whois-asn-country-ipv4.csv", "IPv6": "geo-whois-asn-country-ipv6.csv"}
AS_LISTS = {"IPv4": "asn-ipv4.csv", "IPv6": "asn-ipv6.csv"}
# Registries hand out IPv6 only from 2000::/3, so that is the space a share
# of IPv6 is taken of; IPv4's is the whole space.
SPACE = {"IPv4": 1 << 32, "IPv6": 1 << 125}
_FAMILY = {"IPv4": socket.AF_INET, "IPv6": socket.AF_INET6}
CHINA = "CN"
LARGEST = 10

Range = Tuple[int, int, str]


def _number(family: str, text: str) -> int:
    return int.from_bytes(socket.inet_pton(_FAMILY[family], text.strip()), "big")


def _lines(folder: Path, file: str) -> set:
    with open_list(folder, file) as lines:
        return {line.strip() for line in lines if line.strip() and not line.startswith("#")}


def _ranges(family: str, lines: set) -> List[Range]:
    ranges = []
    for row in csv.reader(sorted(lines)):
        try:
            ranges.append((_number(family, row[0]), _number(family, row[1]), row[2].strip()))
        except (OSError, ValueError, IndexError):
            continue  # a header or a line the converter skips as well
    return ranges


def _sweep(old: List[Range], new: List[Range]) -> List[Dict]:
    """The stretches whose country differs between `old` and `new`, adjacent
    ones with the same pair of countries joined."""
    points = sorted({start for start, _, _ in old + new} | {end + 1 for _, end, _ in old + new})
    stretches: List[Dict] = []
    sides = []
    for ranges in (old, new):
        sides.append({"ranges": sorted(ranges), "next": 0, "active": []})

    def country(side: dict, point: int) -> Optional[str]:
        ranges, active = side["ranges"], side["active"]
        while side["next"] < len(ranges) and ranges[side["next"]][0] <= point:
            start, end, text = ranges[side["next"]]
            heapq.heappush(active, (end - start, end, text))  # the narrowest range answers
            side["next"] += 1
        while active and active[0][1] < point:
            heapq.heappop(active)
        return active[0][2] if active else None

    for point, following in zip(points, points[1:]):
        before, after = country(sides[0], point), country(sides[1], point)
        if before == after:
            continue
        last = stretches[-1] if stretches else None
        if last and last["end"] + 1 == point and (last["from"], last["to"]) == (before, after):
            last["end"] = following - 1
        else:
            stretches.append({"start": point, "end": following - 1, "from": before, "to": after})
    return stretches


class _Operators:
    """The AS that announces an address, from an edition's AS list."""

    def __init__(self, family: str, folder: Path) -> None:
        self.starts: List[int] = []
        self.rows: List[Tuple[int, str]] = []
        with open_list(folder, AS_LISTS[family]) as lines:
            for row in csv.reader(lines):
                try:
                    start, end = _number(family, row[0]), _number(family, row[1])
                except (OSError, ValueError, IndexError):
                    continue
                self.starts.append(start)
                self.rows.append((end, " ".join(["AS" + row[2].strip(), *(f.strip() for f in row[3:])]).strip()))
        order = sorted(range(len(self.starts)), key=self.starts.__getitem__)
        self.starts = [self.starts[i] for i in order]
        self.rows = [self.rows[i] for i in order]

    def at(self, address: int) -> str:
        index = bisect.bisect_right(self.starts, address) - 1
        if index >= 0 and self.rows[index][0] >= address:
            return self.rows[index][1]
        return "(no AS)"


def label(folder: Path) -> str:
    versions = sorted({f"{entry.package} {entry.version}" for entry in read_index(folder)})
    return ", ".join(versions)


def _text(family: str, number: int) -> str:
    return str(ipaddress.IPv4Address(number) if family == "IPv4" else ipaddress.IPv6Address(number))


def compare(old: Path, new: Path) -> Dict:
    """The report of an update from the lists in `old` to those in `new`
    (folders laid out like data/)."""
    report: Dict = {"from": label(old), "to": label(new), "families": {}}
    countries: Dict[str, Counter] = defaultdict(Counter)
    operators: Dict[str, Counter] = defaultdict(Counter)
    for family, file in COUNTRY_LISTS.items():
        old_lines, new_lines = _lines(old, file), _lines(new, file)
        gone, came = _ranges(family, old_lines - new_lines), _ranges(family, new_lines - old_lines)
        gone_by_key = {(start, end): text for start, end, text in gone}
        came_by_key = {(start, end): text for start, end, text in came}
        kinds: List[Tuple[str, int, str, str]] = []  # kind, start, country, edition
        for key, text in came_by_key.items():
            if key not in gone_by_key:
                kinds.append(("added", key[0], text, "new"))
            elif gone_by_key[key] != text:
                kinds.append(("changed", key[0], text, "new"))
                kinds.append(("changed", key[0], gone_by_key[key], "old"))
        kinds += [("removed", key[0], text, "old") for key, text in gone_by_key.items() if key not in came_by_key]
        tables = {}
        for kind, start, text, edition in kinds:
            countries[text][kind] += 1
            if text == CHINA:
                if edition not in tables:
                    tables[edition] = _Operators(family, new if edition == "new" else old)
                operators[tables[edition].at(start)][kind] += 1
        stretches = _sweep(gone, came)
        changed = sum(s["end"] - s["start"] + 1 for s in stretches)
        largest = sorted(stretches, key=lambda s: s["end"] - s["start"], reverse=True)[:LARGEST]
        counts = Counter(kind for kind, _, _, edition in kinds if edition == "new" or kind == "removed")
        report["families"][family] = {
            "added": counts["added"], "removed": counts["removed"], "changed": counts["changed"],
            "addresses_changed": changed, "share": changed / SPACE[family],
            "largest": [{"start": _text(family, s["start"]), "end": _text(family, s["end"]),
                         "addresses": s["end"] - s["start"] + 1, "from": s["from"], "to": s["to"]}
                        for s in largest],
        }
    report["by_country"] = {text or "(none)": dict(counter) for text, counter in sorted(countries.items())}
    report["china_by_operator"] = {name: dict(counter) for name, counter in sorted(operators.items())}
    return report


def _counts(counter: Dict) -> str:
    return ", ".join(f"{counter[kind]} {kind}" for kind in ("added", "removed", "changed") if counter.get(kind))


def as_text(report: Dict) -> str:
    lines = [f"From: {report['from']}", f"To:   {report['to']}"]
    if "qqwry" in report:
        lines.append(f"QQWry.dat: {report['qqwry']}")
    if "as_lists" in report:
        lines.append(f"AS lists: {report['as_lists']}")
    for family, numbers in report["families"].items():
        lines.append(f"{family}: {numbers['added']} ranges added, {numbers['removed']} removed, "
                     f"{numbers['changed']} changed; {numbers['addresses_changed']} addresses "
                     f"({numbers['share'] * 100:.3g}% of the space) answer another country")
    if report["by_country"]:
        lines.append("By country:")
        lines += [f"  {text}: {_counts(counter)}" for text, counter in report["by_country"].items()]
    if report["china_by_operator"]:
        lines.append("In China, by operator:")
        lines += [f"  {name}: {_counts(counter)}" for name, counter in report["china_by_operator"].items()]
    for family, numbers in report["families"].items():
        if numbers["largest"]:
            lines.append(f"Largest changes, {family}:")
            lines += [f"  {s['start']} - {s['end']} ({s['addresses']} addresses): "
                      f"{s['from'] or '(none)'} -> {s['to'] or '(none)'}" for s in numbers["largest"]]
    return "\n".join(lines) + "\n"
