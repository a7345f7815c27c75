// Coverage of the fields over every range of the shipped databases, read
// through the engine: QQWry.dat, the refreshed QQWry.db and Sixlode.db as
// the main job builds them. Each database's figures are printed.
//
// What the floors count:
// - A range's text names a country when the converter's own reading of a
//   place (CountryCodeOfPlace, which the refresh relies on) finds one at its
//   start: a country's Chinese name as the converter writes it, or a province
//   of China. At least 99% of those ranges must read as that same code.
//   Texts that name a country only by another name (印尼, 中华人民共和国)
//   are not counted, though the fields read them too.
// - A range is placed in China when that reading gives CN. At least 98% of
//   them must have a province. Sixlode.db's lists place networks in China
//   without any province, so its share is printed and not held to this.
// - A range in China names a city when, past its province as the text writes
//   it (江苏省, or 广西 for 广西壮族自治区), it holds 市, 州, 地区 or 盟,
//   or when its province is a municipality. Each must keep it whole: the
//   city begins the rest of the text (or is the municipality as written),
//   and a city in 州 has no 市 behind it.
#include "answer_fields.h"
#include "country_names.h"
#include "image_reader.h"
#include "ipdb.h"
#include "qqwry.h"
#include "tarnwell.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using TextPair = std::pair<std::string, std::string>;

std::vector<uint8_t> readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Ranges by their texts, as the engine answers the first address of each.
// The A forms answer UTF-8 here: the test never sets a locale.
template <class Address>
std::map<TextPair, uint64_t> countAnswers(const std::vector<Address> &starts)
{
    std::map<TextPair, uint64_t> ranges;
    char country[4 * TARNWELL_TEXT_CAPACITY], local[4 * TARNWELL_TEXT_CAPACITY];
    for (const Address &start : starts) {
        AddressRecordA record{country, local};
        country[0] = local[0] = 0;
        if constexpr (std::is_same_v<Address, uint32_t>)
            LookupAddressIntV4A(start, &record);
        else
            LookupAddressIntV6A(start, &record);
        ++ranges[{country, local}];
    }
    return ranges;
}

std::vector<uint32_t> qqwryStarts(const std::vector<uint8_t> &image)
{
    tarnwell::QQWryIndex index;
    std::vector<uint32_t> starts;
    if (tarnwell::ReadQQWryIndex(image, index) != tarnwell::LoadCheck::kPassed)
        return starts;
    for (uint32_t i = 0; i < index.count; ++i)
        starts.push_back(tarnwell::QQWryEntryAt(image, index, i).start);
    return starts;
}

// Every index entry's key: the first address of its range (IPv6 by its /64).
std::vector<uint64_t> ipdbKeys(const std::vector<uint8_t> &image)
{
    tarnwell::IpdbLayout layout;
    std::vector<uint64_t> keys;
    if (tarnwell::ReadIpdbLayout(image, layout) != tarnwell::LoadCheck::kPassed)
        return keys;
    for (uint64_t k = 0; k < layout.recordCount; ++k) {
        uint64_t key;
        if (!tarnwell::readLe(image, tarnwell::IpdbEntryAt(layout, k), layout.ipSize, key))
            break;
        keys.push_back(key);
    }
    return keys;
}

struct Coverage {
    uint64_t ranges = 0, namingCountry = 0, countryRead = 0, inChina = 0, provinceRead = 0, namingCity = 0,
             cityKept = 0;
};

double percent(uint64_t part, uint64_t whole)
{
    return whole == 0 ? 100.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

// Whether a text in China names a city, and whether the fields kept it; the
// texts whose city was lost go to `lost`.
void countCity(std::string_view text, const tarnwell::AnswerFields &fields, uint64_t ranges, Coverage &coverage,
               std::map<std::string, uint64_t> &lost)
{
    if (text.starts_with("中国"))
        text.remove_prefix(std::string_view("中国").size());
    // The province as written: the longest start the text shares with its full name.
    const std::string_view province = fields.subdivision.zh;
    std::size_t written = 0;
    while (written < province.size() && written < text.size() && province[written] == text[written])
        ++written;
    // Back to a character's start: 内蒙古赤峰市 and 内蒙古自治区 share a byte of 赤 and 自.
    while (written > 0 && written < text.size() && (static_cast<unsigned char>(text[written]) & 0xC0) == 0x80)
        --written;
    const std::string_view rest = text.substr(written);
    const bool municipality = province.ends_with("市");
    const bool names = municipality || rest.find("市") != std::string_view::npos ||
                       rest.find("州") != std::string_view::npos || rest.find("地区") != std::string_view::npos ||
                       rest.find("盟") != std::string_view::npos;
    if (!names)
        return;
    coverage.namingCity += ranges;
    // Kept whole: 苏州 would be 苏州市 cut short (乐山市市中区 holds a district 市中区).
    const std::string_view from = municipality ? text : rest;
    const bool kept = !fields.city.empty() && from.starts_with(fields.city) &&
                      !(fields.city.ends_with("州") && from.substr(fields.city.size()).starts_with("市"));
    if (kept)
        coverage.cityKept += ranges;
    else
        lost[std::string(text) + " read as \"" + fields.city + "\""] += ranges;
}

void show(const char *what, const std::map<std::string, uint64_t> &texts)
{
    int shown = 0;
    for (const auto &[text, ranges] : texts)
        if (shown++ < 5)
            std::printf("  %s: %s (%llu ranges)\n", what, text.c_str(), static_cast<unsigned long long>(ranges));
}

Coverage measure(const std::map<TextPair, uint64_t> &answers, uint32_t database, const char *name)
{
    Coverage coverage;
    std::map<std::string, uint64_t> misread, lost;
    for (const auto &[texts, ranges] : answers) {
        const auto fields = tarnwell::ReadAnswerFields(texts.first, texts.second, database);
        coverage.ranges += ranges;
        const std::string_view named = tarnwell::CountryCodeOfPlace(texts.first);
        if (named.empty())
            continue;
        coverage.namingCountry += ranges;
        if (fields.countryIso == named)
            coverage.countryRead += ranges;
        else
            misread[texts.first] += ranges;
        if (named != "CN")
            continue;
        coverage.inChina += ranges;
        if (fields.subdivisionIso.empty())
            continue;
        coverage.provinceRead += ranges;
        countCity(texts.first, fields, ranges, coverage, lost);
    }
    std::printf(
        "%s: %llu ranges, %llu of them name a country; %.2f%% read as its code. %llu in China, %.2f%% "
        "with their province; %llu name a city, %.2f%% kept\n",
        name, static_cast<unsigned long long>(coverage.ranges), static_cast<unsigned long long>(coverage.namingCountry),
        percent(coverage.countryRead, coverage.namingCountry), static_cast<unsigned long long>(coverage.inChina),
        percent(coverage.provinceRead, coverage.inChina), static_cast<unsigned long long>(coverage.namingCity),
        percent(coverage.cityKept, coverage.namingCity));
    show("read as another country", misread);
    show("city lost", lost);
    return coverage;
}

void expectFloors(const Coverage &coverage, bool provinces)
{
    EXPECT_GT(coverage.namingCountry, 0u);
    EXPECT_GE(percent(coverage.countryRead, coverage.namingCountry), 99.0);
    if (provinces) {
        EXPECT_GT(coverage.inChina, 0u);
        EXPECT_GE(percent(coverage.provinceRead, coverage.inChina), 98.0);
    }
    EXPECT_EQ(coverage.cityKept, coverage.namingCity);
}

const std::string kShipped = TARNWELL_SHIPPED_DIR;
const std::string kAbsent = kShipped + "/absent";

TEST(ShippedCoverage, QQWryDat)
{
    const std::string path = std::string(TARNWELL_DATA_DIR) + "/qqwry.dat";
    const std::vector<uint32_t> starts = qqwryStarts(readFile(path));
    ASSERT_FALSE(starts.empty());
    ASSERT_EQ(ReloadDatabaseWithPathA(DB_QQWRY_DAT, path.c_str()), uint32_t{DB_QQWRY_DAT});
    const auto answers = countAnswers(starts);
    ReloadDatabaseWithPathA(DB_QQWRY_DAT, kAbsent.c_str());
    const Coverage coverage = measure(answers, DB_QQWRY_DAT, "QQWry.dat");
    EXPECT_EQ(coverage.ranges, starts.size());
    expectFloors(coverage, true);
}

TEST(ShippedCoverage, RefreshedQQWryDb)
{
    const std::string path = kShipped + "/QQWry.db";
    const std::vector<uint64_t> keys = ipdbKeys(readFile(path));
    ASSERT_FALSE(keys.empty());
    ASSERT_EQ(ReloadDatabaseWithPathA(DB_QQWRY_DB, path.c_str()), uint32_t{DB_QQWRY_DB});
    std::vector<uint32_t> starts(keys.begin(), keys.end());
    const auto answers = countAnswers(starts);
    ReloadDatabaseWithPathA(DB_QQWRY_DB, kAbsent.c_str());
    expectFloors(measure(answers, DB_QQWRY_DB, "QQWry.db"), true);
}

TEST(ShippedCoverage, Sixlode)
{
    const std::string path = kShipped + "/Sixlode.db";
    const std::vector<uint64_t> keys = ipdbKeys(readFile(path));
    ASSERT_FALSE(keys.empty());
    ASSERT_EQ(ReloadDatabaseWithPathA(DB_SIXLODE, path.c_str()), uint32_t{DB_SIXLODE});
    std::vector<Ipv6Address> starts;
    for (const uint64_t key : keys)
        starts.push_back(Ipv6Address{0, key});
    const auto answers = countAnswers(starts);
    ReloadDatabaseWithPathA(DB_SIXLODE, kAbsent.c_str());
    const Coverage coverage = measure(answers, DB_SIXLODE, "Sixlode.db");
    expectFloors(coverage, false);
    // Every network the lists give an AS answers with its number.
    uint64_t withAs = 0, asRead = 0;
    for (const auto &[texts, ranges] : answers) {
        if (!texts.second.starts_with("AS") && texts.second.find(" AS") == std::string::npos)
            continue;
        withAs += ranges;
        if (tarnwell::ReadAnswerFields(texts.first, texts.second, DB_SIXLODE).asNumber != 0)
            asRead += ranges;
    }
    std::printf("Sixlode.db: %llu ranges carry an AS, %.2f%% read with its number\n",
                static_cast<unsigned long long>(withAs), percent(asRead, withAs));
    EXPECT_GT(withAs, 0u);
    EXPECT_EQ(asRead, withAs);
}

}  // namespace
