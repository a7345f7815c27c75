// Lookups from several threads against a thread that keeps reloading: every
// answer must be one of the two databases' answers, never a mix or garbage,
// and the lookups keep going while the reloads do. Two reloaders at once, so
// that reloads racing each other are covered too.
#include "../fixtures/ipdb_writer.h"
#include "engine_fixture.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace testing_support;

namespace {

class Concurrency : public EngineTest {};

TEST_F(Concurrency, LookupsDuringReloadsSeeWholeDatabases)
{
    const std::string a =
        dir.write("a.db", fixtures::makeIpdb({{0, "甲", "alpha"}, {ipv4(128, 0, 0, 0), "乙", "beta"}}));
    const std::string b =
        dir.write("b.db", fixtures::makeIpdb({{0, "丙", "gamma"}, {ipv4(64, 0, 0, 0), "丁", "delta"}}));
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

}  // namespace
