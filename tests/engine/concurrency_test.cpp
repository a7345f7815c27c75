// Lookups from several threads against a thread that keeps reloading: every
// answer must be one of the two databases' answers, never a mix or garbage,
// and the lookups keep going while the reloads do. Two reloaders at once, so
// that reloads racing each other are covered too.
#include "../fixtures/dbf_writer.h"
#include "../fixtures/ipdb_writer.h"
#include "engine_fixture.h"

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace testing_support;

namespace {

class Concurrency : public EngineTest {};

TEST_F(Concurrency, LookupsDuringReloadsSeeWholeDatabases)
{
    // Thousands of ranges above the ones the readers meet, so that a reload
    // reads, checks and indexes about as much as a real one does per lookup
    // it lets through, and the counts below mean what they say.
    const auto edition = [](std::vector<fixtures::IpdbRow> rows) {
        for (uint32_t i = 0; i < 20000; ++i)
            rows.push_back({ipv4(200, 0, 0, 0) + i * 256, "填", std::to_string(i)});
        return fixtures::makeIpdb(rows);
    };
    const std::string a = dir.write("a.db", edition({{0, "甲", "alpha"}, {ipv4(128, 0, 0, 0), "乙", "beta"}}));
    const std::string b = dir.write("b.db", edition({{0, "丙", "gamma"}, {ipv4(64, 0, 0, 0), "丁", "delta"}}));
    ASSERT_EQ(ReloadDatabaseWithPathA(DB_QQWRY_DB, a.c_str()), DB_QQWRY_DB);

    // The reloaders go on until every reader has looked up kProgress times,
    // but not beyond kMostReloads each. Lookups that waited for each reload's
    // read, or for a reloader that takes the lock straight back, got a few
    // lookups in per reload, far short of kProgress; lookups that wait only
    // for the swaps get thousands in per reload.
    constexpr int kReaders = 3, kProgress = 20000, kLeastReloads = 200, kMostReloads = 400;
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0}, readersDone{0}, reloadersLeft{2};
    const auto reload = [&](int phase) {
        for (int i = 0; i < kMostReloads && (i < kLeastReloads || readersDone < kReaders); ++i)
            ReloadDatabaseWithPathA(DB_QQWRY_DB, ((i + phase) % 2 ? a : b).c_str());
        if (--reloadersLeft == 0)
            stop = true;
    };
    std::thread reloaders[] = {std::thread(reload, 0), std::thread(reload, 1)};
    // Narrow answers are in code page 0, which need not hold the Chinese texts.
    const std::string narrowAlpha = narrow(tarnwell::CP_ACP, utf16("甲"));
    const std::string narrowDelta = narrow(tarnwell::CP_ACP, utf16("丁"));
    std::vector<std::thread> readers;
    std::vector<uint32_t> lookups(kReaders);
    for (int t = 0; t < kReaders; ++t) {
        readers.emplace_back([&, t] {
            NarrowResult n;
            WideResult w;
            uint32_t i = 0;
            for (; !stop; ++i) {
                if (i == kProgress)
                    ++readersDone;
                const uint32_t ip = ipv4(100, t, 0, 0) + (i & 0xFFFF);  // alpha in a, delta in b
                std::string country, local, alpha = "甲", delta = "丁";
                if (i % 2) {
                    LookupAddressIntV4A(ip, &n.record);
                    country = n.country;
                    local = n.local;
                    alpha = narrowAlpha;
                    delta = narrowDelta;
                } else {
                    LookupAddressIntV4W(ip, &w.record);
                    country = w.countryText();
                    local = w.localText();
                }
                if (!((country == alpha && local == "alpha") || (country == delta && local == "delta")))
                    ++bad;
            }
            lookups[t] = i;
        });
    }
    for (auto &r : reloaders)
        r.join();
    for (auto &r : readers)
        r.join();
    EXPECT_EQ(bad, 0);
    for (int t = 0; t < kReaders; ++t)
        EXPECT_GE(lookups[t], static_cast<uint32_t>(kProgress)) << "reader " << t << " starved by the reloads";
}

// Lookups into the caller's record take no lock: several threads look up
// IPv4, IPv6 and user-range addresses, as numbers and as text, while another
// reloads QQWry.db, Sixlode.db and MyIP.dbf between two editions whose ranges
// lie apart. Each edition has thousands of records, so that lookups keep new
// answers side by side. Every answer must be one edition's answer for that
// address, both texts of it.
struct Edition {
    std::string tag;
    uint64_t shift;  // the edition's ranges start this far into each block
    std::string qqwryDb, sixlode, myIp;
};

constexpr unsigned kBlocks = 4096;
constexpr unsigned kBlockBits = 20;  // IPv4 ranges of 2^20 addresses; IPv6 ones of 2^(32+20) in the upper half

// The texts of the range of `edition` that holds `at` (an IPv4 number, or
// the top 32 bits of an IPv6 address).
std::string expectedAt(const Edition &edition, uint64_t at)
{
    const uint64_t block = at < edition.shift ? 0 : (at - edition.shift) >> kBlockBits;
    return edition.tag + std::to_string(block) + "|" + edition.tag + "-" + std::to_string(block);
}

std::string dottedQuad(uint32_t ip)
{
    return std::to_string(ip >> 24) + "." + std::to_string(ip >> 16 & 255) + "." + std::to_string(ip >> 8 & 255) + "." +
           std::to_string(ip & 255);
}

TEST_F(Concurrency, LockFreeLookupsSeeOneEditionWhole)
{
    Edition editions[2] = {{"A", 0, "", "", ""}, {"B", uint64_t{1} << (kBlockBits - 1), "", "", ""}};
    for (Edition &e : editions) {
        std::vector<fixtures::IpdbRow> v4, v6;
        // A first range at 0 in each, so that every address has one.
        for (unsigned b = 0; b < kBlocks; ++b) {
            const uint64_t start = b == 0 ? 0 : (uint64_t{b} << kBlockBits) + e.shift;
            const std::string country = e.tag + std::to_string(b), local = e.tag + "-" + std::to_string(b);
            v4.push_back({start, country, local});
            v6.push_back({start << 32, country, local});
        }
        e.qqwryDb = dir.write(e.tag + ".db", fixtures::makeIpdb(v4));
        e.sixlode = dir.write(e.tag + "6.db", fixtures::makeIpdb(v6, 8));
        e.myIp = dir.write(
            e.tag + ".dbf",
            fixtures::makeDbf(fixtures::kMyIpFields, {{{"255.000.000.000", "255.255.255.255", "FFFF000000000000",
                                                        "FFFFFFFFFFFFFFFF", "M" + e.tag, "m" + e.tag}}}));
    }
    const auto loadEdition = [](const Edition &e) {
        return ReloadDatabaseWithPathA(DB_QQWRY_DB, e.qqwryDb.c_str()) |
               ReloadDatabaseWithPathA(DB_SIXLODE, e.sixlode.c_str()) |
               ReloadDatabaseWithPathA(DB_MYIP_V4 | DB_MYIP_V6, e.myIp.c_str());
    };
    ASSERT_EQ(loadEdition(editions[0]), DB_QQWRY_DB | DB_SIXLODE | DB_MYIP_V4 | DB_MYIP_V6);

    constexpr int kReaders = 4, kReloads = 150;
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread reloader([&] {
        for (int i = 1; i <= kReloads; ++i)
            loadEdition(editions[i % 2]);
        stop = true;
    });
    std::vector<std::thread> readers;
    for (int t = 0; t < kReaders; ++t)
        readers.emplace_back([&, t] {
            std::mt19937_64 random(t);
            WideResult r;
            for (uint32_t i = 0; !stop || i < 2000; ++i) {
                // Below 255.0.0.0 and FF00::, which the user's ranges hold,
                // and outside 2002::/16, which answers as the IPv4 address
                // it carries.
                uint64_t at = random() % 0xFF000000u;
                if (at >> 16 == 0x2002)
                    at ^= 0x10000000;
                std::string allowed[2];
                switch (i % 4) {
                case 0:
                    LookupAddressIntV4W(static_cast<uint32_t>(at), &r.record);
                    break;
                case 1:
                    LookupAddressIntV6W(ipv6(at << 32, random()), &r.record);
                    break;
                case 2:
                    LookupAddressW(utf16(dottedQuad(static_cast<uint32_t>(at))).c_str(), &r.record);
                    break;
                default:
                    LookupAddressIntV4W(0xFF000000u | static_cast<uint32_t>(at & 0xFFFFFF), &r.record);
                    allowed[0] = "MA|mA";
                    allowed[1] = "MB|mB";
                }
                if (allowed[0].empty())
                    for (int e = 0; e < 2; ++e)
                        allowed[e] = expectedAt(editions[e], at);
                const std::string got = r.countryText() + "|" + r.localText();
                if (got != allowed[0] && got != allowed[1])
                    ++bad;
            }
        });
    reloader.join();
    for (auto &r : readers)
        r.join();
    EXPECT_EQ(bad, 0);
}

}  // namespace
