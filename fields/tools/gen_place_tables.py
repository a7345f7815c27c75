#!/usr/bin/env python3
"""Writes fields/place_tables.cpp: for every country the converter names
(converter/lists/country_names_table.cpp, whose Chinese names the answers use),
its English name and its continent; and China's provinces, municipalities and
autonomous regions with their ISO 3166-2 codes and names.

Generated once and committed, like the converter's country names, so that the
fields read the same wherever the library runs (Windows among them). Run it
again after an iso-codes or tzdata update, or a new converter table:

    python3 fields/tools/gen_place_tables.py > fields/place_tables.cpp
    clang-format-14 -i fields/place_tables.cpp

The sources, all Debian's:
- English country names: iso-codes' common name where it has one ("South
  Korea", "Taiwan"), else its name.
- Other Chinese names of a country: iso-codes' zh_CN names (of its name,
  common name and official name: 中华人民共和国, 大韩民国, 中国香港特别行政区)
  and the reviewed short forms below, each where it differs from the
  converter's name. A name that begins another country's name (刚果, for the
  Republic of the Congo, begins 刚果民主共和国) is left out: a text that
  begins with it may mean either.
- Continents: the tz area of the country's first zone in tzdata's zone.tab
  (Europe/Berlin gives EU); America splits into the listed South American
  countries and North America; Atlantic and Indian zones, and the few places
  without a zone, take the reviewed continent below. A code with none of these
  keeps an empty continent.
- Subdivisions: iso-codes' ISO 3166-2 entries of CN, the Chinese names from
  its zh_CN catalogue ("江苏省"), the short name the texts also write without
  the type word ("江苏", "广西", "内蒙古"), the English name without the
  pinyin type word ("Jiangsu Sheng" gives "Jiangsu"). CN-TW, CN-HK and CN-MO
  are left out: the texts write Taiwan, Hong Kong and Macau as places of their
  own (台湾省, 香港, 澳门), the lists give them TW, HK and MO, and so do the
  answers.
"""
import gettext
import json
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CONVERTER_TABLE = ROOT + "/converter/lists/country_names_table.cpp"
ISO_3166_1 = "/usr/share/iso-codes/json/iso_3166-1.json"
ISO_3166_2 = "/usr/share/iso-codes/json/iso_3166-2.json"
CATALOGUE_1 = "/usr/share/locale/zh_CN/LC_MESSAGES/iso_3166-1.mo"
CATALOGUE_2 = "/usr/share/locale/zh_CN/LC_MESSAGES/iso_3166-2.mo"
ZONES = "/usr/share/zoneinfo/zone.tab"

AREAS = {"Africa": "AF", "Asia": "AS", "Europe": "EU", "Australia": "OC", "Pacific": "OC", "Antarctica": "AN"}
SOUTH_AMERICA = {"AR", "BO", "BR", "CL", "CO", "EC", "FK", "GF", "GY", "PE", "PY", "SR", "UY", "VE"}
# Zones in the Atlantic and Indian oceans, and places without a zone.
REVIEWED_CONTINENTS = {
    "BM": "NA", "CV": "AF", "FK": "SA", "FO": "EU", "IS": "EU", "SH": "AF", "GS": "AN", "BV": "AN",
    "HM": "AN", "TF": "AN", "CC": "AS", "CX": "AS", "IO": "AS", "MV": "AS", "KM": "AF", "MG": "AF",
    "MU": "AF", "RE": "AF", "SC": "AF", "YT": "AF",
    "SJ": "EU",  # its zone is Arctic/Longyearbyen
    "AN": "NA",  # Netherlands Antilles, withdrawn in 2010, in the Caribbean
    "XK": "EU",  # Kosovo, a user-assigned code
    # Istanbul's zone lies in Europe, nearly all of the country in Asia.
    "TR": "AS",
}
REVIEWED_ENGLISH = {"AN": "Netherlands Antilles", "XK": "Kosovo"}
# Short forms the IPv4 data writes beside the names above.
REVIEWED_ALIASES = {"印尼": "ID", "澳洲": "AU"}
# The type words of the Chinese names and of the pinyin ones, longest first.
ZH_TYPES = ["维吾尔自治区", "壮族自治区", "回族自治区", "自治区", "省", "市"]
PINYIN_TYPES = re.compile(r" (Zhuangzu |Huizi |Uygur )?(Zizhiqu|Sheng|Shi)$")
OWN_PLACES = {"CN-TW", "CN-HK", "CN-MO"}


def converter_names():
    """Code to the converter's Chinese name."""
    with open(CONVERTER_TABLE, encoding="utf-8") as f:
        return dict(re.findall(r'\{"([A-Z]{2})", "([^"]+)"\}', f.read()))


def continents():
    found = {}
    with open(ZONES, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#"):
                continue
            code, _, zone = line.rstrip("\n").split("\t")[:3]
            if code in found:
                continue
            area = zone.split("/")[0]
            if area == "America":
                found[code] = "SA" if code in SOUTH_AMERICA else "NA"
            elif area in AREAS:
                found[code] = AREAS[area]
    found.update(REVIEWED_CONTINENTS)
    return found


def aliases(converter):
    with open(ISO_3166_1, encoding="utf-8") as f:
        countries = json.load(f)["3166-1"]
    with open(CATALOGUE_1, "rb") as f:
        zh = gettext.GNUTranslations(f)
    found = dict(REVIEWED_ALIASES)
    for country in countries:
        code = country["alpha_2"]
        for key in ("name", "common_name", "official_name"):
            name = zh.gettext(country[key]) if key in country else ""
            if code in converter and name and name != country[key] and name != converter[code]:
                found[name] = code
    every = [(name, code) for code, name in converter.items()] + [(n, c) for n, c in found.items()]
    return {name: code for name, code in found.items()
            if not any(other.startswith(name) and other != name and c != code for other, c in every)}


def version(package):
    try:
        return package + " " + subprocess.run(["dpkg-query", "-W", "-f", "${Version}", package],
                                              capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return package


def main():
    with open(ISO_3166_1, encoding="utf-8") as f:
        english = {c["alpha_2"]: c.get("common_name", c["name"]) for c in json.load(f)["3166-1"]}
    english.update(REVIEWED_ENGLISH)
    continent = continents()
    with open(ISO_3166_2, encoding="utf-8") as f:
        subdivisions = [s for s in json.load(f)["3166-2"] if s["code"].startswith("CN-")]
    with open(CATALOGUE_2, "rb") as f:
        zh = gettext.GNUTranslations(f)

    out = sys.stdout
    out.write("// Generated by fields/tools/gen_place_tables.py from the converter's country\n")
    out.write(f"// table, {version('iso-codes')} and {version('tzdata')}; do not edit.\n")
    out.write('#include "place_tables.h"\n\n')
    out.write("namespace tarnwell {\nnamespace {\n\n")
    out.write("constexpr CountryFacts kCountries[] = {\n")
    converter = converter_names()
    for code in sorted(converter):
        out.write(f'    {{"{code}", "{english[code]}", "{continent.get(code, "")}"}},\n')
    out.write("};\n\n")
    out.write("constexpr CountryAlias kAliases[] = {\n")
    for name, code in sorted(aliases(converter).items(), key=lambda item: (item[1], item[0])):
        out.write(f'    {{"{name}", "{code}"}},\n')
    out.write("};\n\n")
    out.write("constexpr Subdivision kChina[] = {\n")
    for s in sorted(subdivisions, key=lambda s: s["code"]):
        if s["code"] in OWN_PLACES:
            continue
        name = zh.gettext(s["name"])
        if name == s["name"]:
            sys.exit(f"no Chinese name for {s['code']}")
        short = next((name[: -len(t)] for t in ZH_TYPES if name.endswith(t)), name)
        out.write(f'    {{"{s["code"]}", "{name}", "{short}", "{PINYIN_TYPES.sub("", s["name"])}"}},\n')
    out.write("};\n\n}  // namespace\n\n")
    out.write("const std::span<const CountryFacts> kCountryFacts(kCountries);\n")
    out.write("const std::span<const CountryAlias> kCountryAliases(kAliases);\n")
    out.write("const std::span<const Subdivision> kChinaSubdivisions(kChina);\n\n}  // namespace tarnwell\n")


if __name__ == "__main__":
    main()
