// Lookups from several threads against a thread that keeps reloading: every
// answer must be one of the two databases' answers, never a mix or garbage.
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

    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread reloader([&] {
        for (int i = 0; i < 400; ++i)
            ReloadDatabaseWithPathA(DB_QQWRY_DB, (i % 2 ? a : b).c_str());
        stop = true;
    });
    // Narrow answers are in code page 0, which need not hold the Chinese texts.
    const std::string narrowAlpha = narrow(tarnwell::CP_ACP, utf16("甲"));
    const std::string narrowDelta = narrow(tarnwell::CP_ACP, utf16("丁"));
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&, t] {
            NarrowResult n;
            WideResult w;
            for (uint32_t i = 0; !stop; ++i) {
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
        });
    }
    reloader.join();
    for (auto &r : readers)
        r.join();
    EXPECT_EQ(bad, 0);
}

}  // namespace
