// The prefix table is only a faster way to the same entry: on random indexes,
// sorted with repeated keys or not sorted at all, every address gets exactly
// what the plain binary search gives.
#include "range_search.h"

#include "../fixtures/ipdb_writer.h"
#include "../fixtures/qqwry_writer.h"
#include "ipdb.h"
#include "qqwry.h"
#include "test_support.h"

#include <algorithm>
#include <random>

using namespace testing_support;
using tarnwell::buildPrefixTable;
using tarnwell::searchPlain;
using tarnwell::searchRange;

namespace {

std::vector<uint32_t> randomKeys(std::mt19937 &rng, std::size_t n, bool sorted)
{
    std::vector<uint32_t> keys(n);
    // Few distinct high bits, so buckets hold many keys and some are empty.
    for (auto &k : keys)
        k = (rng() % 8) << 29 | (rng() % 4) << 16 | (rng() % 3 ? rng() % 64 : rng());
    if (sorted)
        std::sort(keys.begin(), keys.end());
    return keys;
}

std::vector<uint32_t> probes(std::mt19937 &rng, const std::vector<uint32_t> &keys)
{
    std::vector<uint32_t> out = {0, 1, 0xFFFFFFFF, 0xFFFF, 0x10000};
    for (uint32_t k : keys)
        out.insert(out.end(), {k, k - 1, k + 1});
    for (int i = 0; i < 2000; ++i)
        out.push_back(rng());
    return out;
}

TEST(RangeSearch, TableAgreesWithThePlainSearch)
{
    std::mt19937 rng(20261215);
    for (int round = 0; round < 40; ++round) {
        const bool sorted = round % 4 != 3;
        const auto keys = randomKeys(rng, 1 + rng() % 300, sorted);
        const auto keyAt = [&](uint64_t i) { return keys[i]; };
        // An entry's answer key is its own index here, so a prefix held whole
        // must name the entry the plain search finds.
        const auto table = buildPrefixTable(keys.size(), 32, keyAt, [](uint64_t k, uint64_t &key) {
            key = k;
            return true;
        });
        EXPECT_EQ(table.buckets.empty(), !std::is_sorted(keys.begin(), keys.end()));
        for (uint32_t address : probes(rng, keys)) {
            uint64_t plain = ~0ull, fast = ~0ull, whole = ~0ull;
            const bool foundPlain = searchPlain(keys.size(), address, keyAt, plain);
            const bool foundFast = searchRange(table, keys.size(), address, keyAt, fast);
            ASSERT_EQ(foundPlain, foundFast) << "round " << round << " address " << address;
            ASSERT_EQ(plain, fast) << "round " << round << " address " << address;
            if (tarnwell::wholePrefixAnswer(table, address, whole)) {
                ASSERT_TRUE(foundPlain) << "round " << round << " address " << address;
                ASSERT_EQ(whole, plain) << "round " << round << " address " << address;
            }
        }
    }
}

// The same through the database readers, texts included: the tables also keep
// the answers they converted, and a kept answer must be the converted one.
TEST(RangeSearch, ReadersAnswerTheSameWithAndWithoutTheirTables)
{
    std::mt19937 rng(7);
    for (bool sorted : {true, false}) {
        const auto keys = randomKeys(rng, 500, sorted);
        std::vector<fixtures::IpdbRow> ipdbRows;
        std::vector<fixtures::QQWryRow> qqwryRows;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // Shared and single texts, short ones the answer cache keeps and
            // long ones it cannot, one cut at the buffer's end.
            const std::string country = std::string(i % 3 ? "国家" : "c").append(std::to_string(i % 3 ? i % 7 : i));
            const std::string local = i % 50 ? std::string("l").append(std::to_string(i % 11))
                                             : std::string(40 + i % 300, 'x').append("网");
            ipdbRows.push_back({keys[i], country, local});
            qqwryRows.push_back({keys[i], country, local});
        }
        auto ipdb = fixtures::makeIpdb(ipdbRows);
        ipdb.resize(ipdb.size() + tarnwell::kIpdbPadding);
        const auto qqwry = fixtures::makeQQWry(qqwryRows);
        auto ipdbTable = tarnwell::BuildLodeTablesV4(ipdb);
        auto qqwryTable = tarnwell::BuildQQWryTables(qqwry);
        EXPECT_EQ(ipdbTable.prefixes.buckets.empty(), !sorted);
        EXPECT_EQ(qqwryTable.prefixes.buckets.empty(), !sorted);
        for (uint32_t address : probes(rng, keys)) {
            WideResult plain, fast;
            ASSERT_EQ(tarnwell::LookupLodeV4(address, &plain.record, ipdb),
                      tarnwell::LookupLodeV4(address, &fast.record, ipdb, ipdbTable));
            ASSERT_EQ(plain.countryText(), fast.countryText()) << address;
            ASSERT_EQ(plain.localText(), fast.localText()) << address;
            WideResult plainDat, fastDat;
            ASSERT_EQ(tarnwell::LookupQQWry(qqwry, address, &plainDat.record),
                      tarnwell::LookupQQWry(qqwry, address, &fastDat.record, qqwryTable));
            ASSERT_EQ(plainDat.countryText(), fastDat.countryText()) << address;
            ASSERT_EQ(plainDat.localText(), fastDat.localText()) << address;
        }
    }
}

}  // namespace
