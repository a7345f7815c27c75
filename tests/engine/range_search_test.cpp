// The range index is only a faster way to the same entry: on random indexes,
// sorted with repeated keys or not sorted at all, of either key width, every
// address gets exactly what the plain binary search gives.
#include "range_search.h"

#include "../fixtures/ipdb_writer.h"
#include "../fixtures/qqwry_writer.h"
#include "ipdb.h"
#include "lookup_tables.h"
#include "qqwry.h"
#include "test_support.h"

#include <algorithm>
#include <limits>
#include <random>

using namespace testing_support;
using tarnwell::searchPlain;

namespace {

// Keys of the width's top bits crowded into few values, so that some leaves
// and nodes hold runs of one key; now and then the greatest key, which the
// index's padding equals.
template <class Key>
std::vector<Key> randomKeys(std::mt19937 &rng, std::size_t n, bool sorted)
{
    constexpr unsigned shift = sizeof(Key) * 8 - 32;
    std::vector<Key> keys(n);
    for (auto &k : keys)
        k = static_cast<Key>(static_cast<Key>((rng() % 8) << 29 | (rng() % 4) << 16 | (rng() % 3 ? rng() % 64 : rng()))
                             << shift);
    if (rng() % 4 == 0)
        keys.insert(keys.end(), 1 + rng() % 3, std::numeric_limits<Key>::max());
    if (sorted)
        std::sort(keys.begin(), keys.end());
    return keys;
}

template <class Key>
std::vector<Key> probes(std::mt19937 &rng, const std::vector<Key> &keys)
{
    constexpr Key top = std::numeric_limits<Key>::max();
    std::vector<Key> out = {0, 1, top, top - 1, 0xFFFF, 0x10000};
    for (Key k : keys)
        out.insert(out.end(), {k, static_cast<Key>(k - 1), static_cast<Key>(k + 1)});
    for (int i = 0; i < 2000; ++i)
        out.push_back(static_cast<Key>(uint64_t{rng()} << 32 | rng()));
    return out;
}

template <class Key>
void expectIndexAgreesWithThePlainSearch()
{
    std::mt19937 rng(20261215);
    for (int round = 0; round < 40; ++round) {
        const bool sorted = round % 4 != 3;
        // From a lone leaf to trees of four levels.
        const std::size_t n = 1 + (round % 5 == 0 ? rng() % 20000 : rng() % 300);
        const auto keys = randomKeys<Key>(rng, n, sorted);
        const auto keyAt = [&](uint64_t i) { return keys[i]; };
        const tarnwell::RangeIndex<Key> index(keys.size(), keyAt);
        ASSERT_EQ(index.sorted(), std::is_sorted(keys.begin(), keys.end()));
        for (Key address : probes(rng, keys)) {
            uint64_t plain = ~0ull, fast = ~0ull;
            const bool foundPlain = searchPlain(keys.size(), address, keyAt, plain);
            const bool foundFast = tarnwell::FindEntry(
                index, address, [&](uint64_t &entry) { return searchPlain(keys.size(), address, keyAt, entry); }, fast);
            ASSERT_EQ(foundPlain, foundFast) << "round " << round << " address " << address;
            ASSERT_EQ(plain, fast) << "round " << round << " address " << address;
        }
    }
}

TEST(RangeSearch, IndexAgreesWithThePlainSearch)
{
    expectIndexAgreesWithThePlainSearch<uint32_t>();
    expectIndexAgreesWithThePlainSearch<uint64_t>();
}

// The texts of row i: few countries shared by many rows, short locals, now
// and then one around the step in which kept answers are copied (32 units of
// two bytes, 64 of one), of units that fit a byte (kept a byte a unit) or
// not, or one too long for a result buffer, cut inside a Chinese character or
// not.
std::pair<std::string, std::string> rowTexts(std::size_t i)
{
    std::string country = i % 5 == 4 ? std::string(i % 2 ? "Côteÿ" : "ĀĀ").append(std::to_string(i % 4))
                          : i % 3    ? std::string("国家").append(std::to_string(i % 7))
                                     : std::string("c").append(std::to_string(i));
    std::string local = i % 50 == 0    ? std::string(40 + i % 300, 'x').append("网")
                        : i % 50 == 10 ? std::string(40 + i % 300, 'z')
                        : i % 50 == 20 ? std::string(62 + i / 50 % 5, 'u')
                        : i % 50 == 25 ? std::string(30 + i / 50 % 5, 'y')
                        : i % 50 == 35 ? std::string(28 + i / 50 % 5, 'w').append("网")
                        : i % 50 == 45 ? std::string(i / 50 % 2 ? "é" : "Ā").append(std::string(29 + i / 50 % 5, 'v'))
                                       : std::string("l").append(std::to_string(i % 11));
    return {country, local};
}

// An IPDB image of `keys` (keys of ipSize bytes) in which every third entry
// shares the record of the entry before it, and a QQWry.dat image of the same
// starts in which those entries reach the earlier location part through a
// whole redirect: kept answers must be shared exactly where records are.
std::vector<uint8_t> sharedIpdb(const std::vector<uint64_t> &keys, unsigned ipSize)
{
    fixtures::IpdbWriter w(ipSize, 3);
    std::vector<fixtures::IpdbWriter::Entry> entries;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto [country, local] = rowTexts(i);
        entries.push_back({keys[i], i % 3 == 2 ? entries.back().record : w.record(country, local)});
    }
    auto image = w.finish(entries);
    image.resize(image.size() + tarnwell::kIpdbPadding);
    return image;
}

std::vector<uint8_t> sharedQQWry(const std::vector<uint64_t> &keys)
{
    fixtures::QQWryWriter w;
    std::vector<fixtures::QQWryWriter::Entry> entries;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto [country, local] = rowTexts(i);
        const auto start = static_cast<uint32_t>(keys[i]);
        entries.push_back(
            {start, i % 3 == 2 ? w.wholeRedirectRecord(entries.back().record + 4) : w.inlineRecord(country, local)});
    }
    return w.finish(entries);
}

// Every address answered through the tables, twice over so that the second
// round reads the kept answers, and answered by the plain search and
// conversion: texts and results must agree.
template <class WithTables, class Plain>
void expectSameAnswers(const std::vector<uint32_t> &addresses, WithTables withTables, Plain plain)
{
    for (int round = 0; round < 2; ++round) {
        for (uint32_t address : addresses) {
            WideResult expected, got;
            ASSERT_EQ(plain(address, &expected.record), withTables(address, &got.record)) << address;
            ASSERT_EQ(expected.countryText(), got.countryText()) << "round " << round << " address " << address;
            ASSERT_EQ(expected.localText(), got.localText()) << "round " << round << " address " << address;
        }
    }
}

// The same through the database readers, texts included: the tables also keep
// the answers they converted, shared between entries of one record, and a kept
// answer must be the converted one, also once the store is full.
TEST(RangeSearch, ReadersAnswerTheSameWithAndWithoutTheirTables)
{
    std::mt19937 rng(7);
    for (bool sorted : {true, false}) {
        for (bool roomy : {true, false}) {
            SCOPED_TRACE(testing::Message() << "sorted " << sorted << " roomy store " << roomy);
            const auto keys32 = randomKeys<uint32_t>(rng, 500, sorted);
            const std::vector<uint64_t> keys(keys32.begin(), keys32.end());
            const auto addresses = probes<uint32_t>(rng, keys32);
            const auto ipdb = sharedIpdb(keys, 4);
            const auto qqwry = sharedQQWry(keys);
            auto ipdbTables = tarnwell::BuildLodeTablesV4(ipdb);
            auto qqwryTables = tarnwell::BuildQQWryTables(qqwry);
            EXPECT_EQ(ipdbTables.keys32.sorted(), std::is_sorted(keys32.begin(), keys32.end()));
            EXPECT_EQ(qqwryTables.keys32.sorted(), std::is_sorted(keys32.begin(), keys32.end()));
            if (!roomy) {
                // Room for a few dozen short answers: the rest convert each time.
                ipdbTables.answers = tarnwell::AnswerTable(keys.size(), 400, tarnwell::ByteTexts::kKeptWide);
                qqwryTables.answers = tarnwell::AnswerTable(keys.size(), 400, tarnwell::ByteTexts::kKeptWide);
            }
            expectSameAnswers(
                addresses,
                [&](uint32_t a, AddressRecordW *r) { return tarnwell::LookupLodeV4(a, r, ipdb, ipdbTables); },
                [&](uint32_t a, AddressRecordW *r) { return tarnwell::LookupLodeV4(a, r, ipdb); });
            expectSameAnswers(
                addresses,
                [&](uint32_t a, AddressRecordW *r) { return tarnwell::LookupQQWry(qqwry, a, r, qqwryTables); },
                [&](uint32_t a, AddressRecordW *r) { return tarnwell::LookupQQWry(qqwry, a, r); });

            // IPv6: the keys in the upper half's top bits, the lower half ignored.
            std::vector<uint64_t> keys64;
            for (uint64_t k : keys)
                keys64.push_back(k << 32 | (k & 0xFF));
            const auto six = sharedIpdb(keys64, 8);
            auto sixTables = tarnwell::BuildLodeTablesV6(six);
            EXPECT_EQ(sixTables.keys64.sorted(), std::is_sorted(keys64.begin(), keys64.end()));
            if (!roomy)
                sixTables.answers = tarnwell::AnswerTable(keys.size(), 400, tarnwell::ByteTexts::kKeptAsBytes);
            const auto toV6 = [](uint32_t a) { return Ipv6Address{~uint64_t{a}, uint64_t{a} << 32 | (a & 0xFF)}; };
            expectSameAnswers(
                addresses,
                [&](uint32_t a, AddressRecordW *r) { return tarnwell::LookupLodeV6(toV6(a), r, six, sixTables); },
                [&](uint32_t a, AddressRecordW *r) { return tarnwell::LookupLodeV6(toV6(a), r, six); });
        }
    }
}

}  // namespace
