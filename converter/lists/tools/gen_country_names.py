#!/usr/bin/env python3
"""Writes converter/lists/country_names_table.cpp: one Chinese name per ISO 3166
code, the name the IPv4 data (data/qqwry.dat) uses for that country.

The table is generated once and committed, so that every list dbconvert reads
(the shipped ones, the registries' files, a user's own) names a country the
same way, and dbconvert needs neither the inputs nor a catalogue where it runs
(Windows among them). Run it again after a new QQWry.dat, a new IPv4 country
list or an iso-codes update:

    mkdir /tmp/names && cp data/qqwry.dat /tmp/names && (cd /tmp/names && dbconvert)
    npm pack @ip-location-db/geo-whois-asn-country@VERSION   # the version and
        # sha256 that data/range-lists.txt pins; the IPv4 list is in the same archive
    tar -xzf ip-location-db-geo-whois-asn-country-VERSION.tgz package/geo-whois-asn-country-ipv4.csv
    python3 converter/lists/tools/gen_country_names.py /tmp/names/out-qqwry.txt \\
        package/geo-whois-asn-country-ipv4.csv > converter/lists/country_names_table.cpp
    clang-format-14 -i converter/lists/country_names_table.cpp

A code's name is, in this order:
1. the IPv4 data's: where the IPv4 country list and the IPv4 data agree on
   a clear majority of the code's addresses (more than half of them carry the
   same country text there), and that text is the majority of no other code
   (so that 巴西 for the few addresses of GS, or the region 非洲地区, never
   names a country);
2. the reviewed name below, in the usual mainland form;
3. iso-codes' zh_CN name (its short common name where it has one: 韩国 rather
   than 大韩民国).
A code without any of them (none today) would stay as written.
"""
import bisect
import collections
import csv
import gettext
import ipaddress
import json
import subprocess
import sys

JSON = "/usr/share/iso-codes/json/iso_3166-1.json"
CATALOGUE = "/usr/share/locale/zh_CN/LC_MESSAGES/iso_3166-1.mo"

# Reviewed names for codes the IPv4 data does not settle, where iso-codes'
# form is not the usual mainland one, or where iso-codes has no code.
REVIEWED = {
    "AN": "荷属安的列斯",  # withdrawn in 2010; still in the published lists
    "GS": "南乔治亚和南桑威奇群岛",
    "HM": "赫德岛和麦克唐纳群岛",
    "PN": "皮特凯恩群岛",
    "SH": "圣赫勒拿",
    "SJ": "斯瓦尔巴和扬马延",
    "TF": "法属南部领地",
    "XK": "科索沃",  # a user-assigned code, not in iso-codes
}


def address(text):
    return int(ipaddress.IPv4Address(".".join(str(int(part)) for part in text.split("."))))


def ipv4_data_ranges(dump):
    """(start, country text) of every range of dbconvert's UTF-8 dump."""
    rows = []
    with open(dump, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\r\n").split("\t")
            if fields[0] == "STARTIP" or len(fields) < 3:
                continue
            rows.append((address(fields[0]), fields[2]))
    return rows


def majorities(dump, country_list):
    """Code to (text, addresses, all addresses) where one text has more than half."""
    rows = ipv4_data_ranges(dump)
    starts = [start for start, _ in rows]
    tallies = collections.defaultdict(collections.Counter)
    with open(country_list, encoding="utf-8") as f:
        for fields in csv.reader(f):
            first, last, code = address(fields[0]), address(fields[1]), fields[2].upper()
            i = max(bisect.bisect_right(starts, first) - 1, 0)
            while i < len(rows) and rows[i][0] <= last:
                end = rows[i + 1][0] - 1 if i + 1 < len(rows) else 0xFFFFFFFF
                tallies[code][rows[i][1]] += min(last, end) - max(first, rows[i][0]) + 1
                i += 1
    found = {}
    for code, tally in tallies.items():
        text, count = tally.most_common(1)[0]
        total = sum(tally.values())
        if 2 * count > total:
            found[code] = (text, count, total)
    owners = collections.Counter(text for text, _, _ in found.values())
    return {code: m for code, m in found.items() if owners[m[0]] == 1}


def iso_names():
    with open(JSON, encoding="utf-8") as f:
        countries = json.load(f)["3166-1"]
    with open(CATALOGUE, "rb") as f:
        zh = gettext.GNUTranslations(f)
    names = {}
    for country in countries:
        english = country.get("common_name", country["name"])
        chinese = zh.gettext(english)
        if chinese == english:
            chinese = zh.gettext(country["name"])
        if chinese != country["name"]:
            names[country["alpha_2"]] = chinese
    return names


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: gen_country_names.py OUT-QQWRY.TXT GEO-WHOIS-ASN-COUNTRY-IPV4.CSV")
    found = majorities(sys.argv[1], sys.argv[2])
    iso = iso_names()
    try:
        version = "iso-codes " + subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "iso-codes"],
                                                capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        version = "iso-codes"
    rows = []
    for code in sorted(set(iso) | set(REVIEWED)):
        if code in found:
            text, count, total = found[code]
            rows.append((code, text, f"IPv4 data, {100 * count // total}% of {total} addresses"))
        elif code in REVIEWED:
            rows.append((code, REVIEWED[code], "reviewed"))
        else:
            rows.append((code, iso[code], "iso-codes"))
    out = sys.stdout
    out.write("// Generated by converter/lists/tools/gen_country_names.py from the IPv4\n")
    out.write("// data's dump, the IPv4 country list, its reviewed names and\n")
    out.write(f"// {version}; do not edit. Each row says where its name comes from.\n")
    out.write('#include "country_names_table.h"\n\n')
    out.write("namespace tarnwell {\nnamespace {\n\n")
    out.write("constexpr CountryName kRows[] = {\n")
    for code, name, source in rows:
        out.write(f'    {{"{code}", "{name}"}},  // {source}\n')
    out.write("};\n\n}  // namespace\n\n")
    out.write("const std::span<const CountryName> kCountryNames(kRows);\n\n}  // namespace tarnwell\n")


if __name__ == "__main__":
    main()
