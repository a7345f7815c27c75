// Lookups from many threads at once, beside libmaxminddb in the same process.
//
//   thread_scaling DIR IPV4_MMDB IPV6_MMDB [SECONDS [QUIET_SECONDS [RELOAD_SECONDS]]]
//
// DIR holds QQWry.dat, QQWry.db and Sixlode.db. Three parts:
//  - rates: for 1, 2, 4 and N threads (N = the processors, at most 8), the
//    threads start together and each looks up for SECONDS (1 by default); the
//    lookups a second of all of them, for IPv4 through QQWry.db and through
//    QQWry.dat, IPv6 through Sixlode.db, and libmaxminddb on the IPv4 and
//    IPv6 mmdb; three rounds, taken in turn, and the median of each;
//  - waiting: N threads look up for QUIET_SECONDS (20) with no reload, and
//    one lookup in 16 is timed on its own: the 99.9th percentile and the
//    slowest;
//  - reloading: N - 1 threads look up while one more reloads the three files
//    in a loop for RELOAD_SECONDS (60): the same figures, every timed answer
//    checked against the answer before the reloads, and the memory the
//    process holds at most beside what it held before.
// IPv4 addresses are spread over QQWry.db's ranges, IPv6 ones over the ranges
// of the list both IPv6 files come from. The engine is called through the
// shared library's C interface, as a program that links it calls it.
#include "bench_data.h"
#include "maxmind_reader.h"
#include "tarnwell.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using Buffers = bench::WideBuffers;

// One thread's lookup of the i-th address; made in the thread, so that its
// buffers are its own.
using Lookup = std::function<void(std::size_t)>;
using MakeLookup = std::function<Lookup()>;

// Lookups a second of `threads` threads started together, each for `seconds`.
double rate(unsigned threads, double seconds, const MakeLookup &make)
{
    std::atomic<unsigned> ready{0};
    std::atomic<bool> go{false};
    std::vector<uint64_t> counts(threads);
    std::vector<std::thread> pool;
    Clock::time_point end;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            const Lookup lookup = make();
            ++ready;
            while (!go.load(std::memory_order_acquire)) {
            }
            uint64_t n = 0;
            // Each thread begins at its own place in the addresses.
            const std::size_t first = t * (bench::kAddresses / threads);
            for (;;) {
                for (unsigned k = 0; k < 256; ++k, ++n)
                    lookup((first + n) % bench::kAddresses);
                if (Clock::now() >= end)
                    break;
            }
            counts[t] = n;
        });
    while (ready < threads) {
    }
    const auto start = Clock::now();
    end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    go.store(true, std::memory_order_release);
    for (auto &p : pool)
        p.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    uint64_t total = 0;
    for (uint64_t c : counts)
        total += c;
    return static_cast<double>(total) / elapsed;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Timed lookups: exact nanoseconds up to 100 µs, and each slower one kept.
struct Latencies {
    static constexpr std::size_t kExact = 100'000;
    std::vector<uint64_t> counts = std::vector<uint64_t>(kExact, 0);
    std::vector<uint64_t> slow;
    uint64_t timed = 0;

    void add(uint64_t ns)
    {
        ++timed;
        if (ns < kExact)
            ++counts[ns];
        else
            slow.push_back(ns);
    }
    void merge(const Latencies &other)
    {
        for (std::size_t i = 0; i < kExact; ++i)
            counts[i] += other.counts[i];
        slow.insert(slow.end(), other.slow.begin(), other.slow.end());
        timed += other.timed;
    }
    double percentileUs(double p) const
    {
        const auto rank = static_cast<uint64_t>(p * static_cast<double>(timed));
        uint64_t seen = 0;
        for (std::size_t i = 0; i < kExact; ++i)
            if ((seen += counts[i]) > rank)
                return static_cast<double>(i) / 1e3;
        std::vector<uint64_t> sorted = slow;
        std::sort(sorted.begin(), sorted.end());
        return static_cast<double>(sorted[std::min<uint64_t>(rank - seen, sorted.size() - 1)]) / 1e3;
    }
    double slowestUs() const
    {
        if (!slow.empty())
            return static_cast<double>(*std::max_element(slow.begin(), slow.end())) / 1e3;
        for (std::size_t i = kExact; i-- > 0;)
            if (counts[i])
                return static_cast<double>(i) / 1e3;
        return 0;
    }
};

std::u16string answerOf(const Buffers &b)
{
    return std::u16string(b.country) + u'|' + b.local;
}

// `threads` threads look up QQWry.db's spread addresses until `stop`, timing
// one lookup in 16 and checking its answer against `expected` (one per timed
// index) when given.
struct Waiting {
    Latencies latencies;
    uint64_t lookups = 0, wrong = 0;
};

Waiting lookUpUntil(unsigned threads, const std::atomic<bool> &stop, const std::vector<uint32_t> &addresses,
                    const std::vector<std::u16string> *expected)
{
    std::vector<Waiting> each(threads);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            Buffers b;
            Waiting &w = each[t];
            for (std::size_t i = t * 4099; !stop.load(std::memory_order_relaxed); ++i, ++w.lookups) {
                const std::size_t at = i % addresses.size();
                if (at % 16 != 0) {
                    LookupAddressIntV4W(addresses[at], &b.record);
                    continue;
                }
                const auto before = Clock::now();
                LookupAddressIntV4W(addresses[at], &b.record);
                const auto after = Clock::now();
                w.latencies.add(static_cast<uint64_t>(std::chrono::nanoseconds(after - before).count()));
                if (expected && answerOf(b) != (*expected)[at / 16])
                    ++w.wrong;
            }
        });
    for (auto &p : pool)
        p.join();
    Waiting all;
    for (const Waiting &w : each) {
        all.latencies.merge(w.latencies);
        all.lookups += w.lookups;
        all.wrong += w.wrong;
    }
    return all;
}

long residentKiB()
{
    return static_cast<long>(bench::residentBytes() / 1024);
}

void reportWaiting(const char *name, const Waiting &w, double seconds)
{
    std::printf("%s_lookups_per_s %.0f\n%s_timed %llu\n%s_p999_us %.2f\n%s_slowest_us %.1f\n", name,
                static_cast<double>(w.lookups) / seconds, name, static_cast<unsigned long long>(w.latencies.timed),
                name, w.latencies.percentileUs(0.999), name, w.latencies.slowestUs());
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 4 || argc > 7) {
        std::fprintf(stderr,
                     "usage: thread_scaling DIR IPV4_MMDB IPV6_MMDB [SECONDS [QUIET_SECONDS [RELOAD_SECONDS]]]\n");
        return 2;
    }
    const fs::path dir = argv[1];
    const double seconds = argc > 4 ? std::atof(argv[4]) : 1.0;
    const double quietSeconds = argc > 5 ? std::atof(argv[5]) : 20.0;
    const double reloadSeconds = argc > 6 ? std::atof(argv[6]) : 60.0;
    const unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);

    const std::string dat = (dir / "QQWry.dat").string(), db = (dir / "QQWry.db").string(),
                      six = (dir / "Sixlode.db").string();
    const long beforeLoad = residentKiB();
    if ((ReloadDatabaseWithPathA(DB_QQWRY_DAT, dat.c_str()) | ReloadDatabaseWithPathA(DB_QQWRY_DB, db.c_str()) |
         ReloadDatabaseWithPathA(DB_SIXLODE, six.c_str())) != (DB_QQWRY_DAT | DB_QQWRY_DB | DB_SIXLODE)) {
        std::fprintf(stderr, "QQWry.dat, QQWry.db or Sixlode.db of %s did not load\n", dir.c_str());
        return 1;
    }
    // The three images and their tables as loaded, before lookups keep answers.
    const long databases = residentKiB() - beforeLoad;
    const bench::MaxMindReader mmdb4(argv[2]), mmdb6(argv[3]);
    for (const bench::MaxMindReader *mmdb : {&mmdb4, &mmdb6})
        if (!mmdb->problem().empty()) {
            std::fprintf(stderr, "%s\n", mmdb->problem().c_str());
            return 1;
        }

    const auto v4 = bench::spreadKeys(bench::ipdbStarts(bench::readFile(db)), bench::kSpreadSeed);
    const auto v6 =
        bench::spreadOverList(TARNWELL_RANGE_LISTS_DIR "/geo-whois-asn-country-ipv6.csv", bench::kSpreadSeed + 8);
    if (v6.size() != bench::kAddresses) {
        std::fprintf(stderr, "the unpacked IPv6 country list is missing\n");
        return 1;
    }
    std::vector<sockaddr_in> sockets4;
    std::vector<sockaddr_in6> sockets6;
    for (const uint32_t ip : v4)
        sockets4.push_back(bench::socketOf(ip));
    for (const Ipv6Address &address : v6)
        sockets6.push_back(bench::socketOf(address));

    const auto engine4 = [&] {
        auto b = std::make_shared<Buffers>();
        return Lookup([b, &v4](std::size_t i) { LookupAddressIntV4W(v4[i], &b->record); });
    };
    const auto engine6 = [&] {
        auto b = std::make_shared<Buffers>();
        return Lookup([b, &v6](std::size_t i) { LookupAddressIntV6W(v6[i], &b->record); });
    };
    const auto maxmind4 = [&] {
        return Lookup([&](std::size_t i) {
            volatile std::size_t n = mmdb4.country(sockets4[i]).size();
            (void)n;
        });
    };
    const auto maxmind6 = [&] {
        return Lookup([&](std::size_t i) {
            volatile std::size_t n = mmdb6.country(sockets6[i]).size();
            (void)n;
        });
    };

    struct Side {
        const char *name;
        MakeLookup make;
    };
    std::vector<unsigned> counts = {1, 2, 4, n};
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    counts.erase(std::remove_if(counts.begin(), counts.end(), [n](unsigned c) { return c > n; }), counts.end());
    std::printf("threads_n %u\n", n);
    std::map<std::string, std::map<unsigned, std::vector<double>>> rates;
    // Every side meets its addresses once before it is timed, so that the
    // engine's rates are of kept answers, as a program running for a while
    // meets them, and the mmdbs' pages are in memory.
    const auto measure = [&](const std::vector<Side> &sides) {
        for (const Side &side : sides) {
            const Lookup lookup = side.make();
            for (std::size_t i = 0; i < bench::kAddresses; ++i)
                lookup(i);
        }
        for (int round = 0; round < 3; ++round)
            for (unsigned threads : counts)
                for (const Side &side : sides)
                    rates[side.name][threads].push_back(rate(threads, seconds, side.make));
    };
    const auto report = [&](const char *name) {
        const double one = median(rates[name][1]);
        for (unsigned threads : counts) {
            const double r = median(rates[name][threads]);
            std::printf("%s threads %u lookups_per_s %.0f times_one_thread %.2f per_thread_share %.2f\n", name, threads,
                        r, r / one, r / one / threads);
        }
    };
    measure(
        {{"ipv4_qqwry_db", engine4}, {"ipv6_sixlode_db", engine6}, {"ipv4_mmdb", maxmind4}, {"ipv6_mmdb", maxmind6}});
    // QQWry.dat answers IPv4 only while QQWry.db is not loaded.
    ReloadDatabaseWithPathA(DB_QQWRY_DB, "/nonexistent/tarnwell");
    measure({{"ipv4_qqwry_dat", engine4}});
    ReloadDatabaseWithPathA(DB_QQWRY_DB, db.c_str());
    for (const char *name : {"ipv4_qqwry_db", "ipv4_qqwry_dat", "ipv6_sixlode_db", "ipv4_mmdb", "ipv6_mmdb"})
        report(name);
    for (unsigned threads : counts)
        std::printf("ratio_to_libmaxminddb threads %u ipv4 %.2f ipv6 %.2f\n", threads,
                    median(rates["ipv4_qqwry_db"][threads]) / median(rates["ipv4_mmdb"][threads]),
                    median(rates["ipv6_sixlode_db"][threads]) / median(rates["ipv6_mmdb"][threads]));

    // Waiting with no reload, QQWry.db's answers kept again first.
    {
        const Lookup lookup = engine4();
        for (std::size_t i = 0; i < bench::kAddresses; ++i)
            lookup(i);
    }
    std::atomic<bool> stop{false};
    std::thread timer([&] {
        std::this_thread::sleep_for(std::chrono::duration<double>(quietSeconds));
        stop = true;
    });
    reportWaiting("quiet", lookUpUntil(n, stop, v4, nullptr), quietSeconds);
    timer.join();

    // Waiting while one thread reloads all three files in a loop; the answers
    // of the timed lookups must stay those of one load.
    const long loaded = residentKiB();
    std::vector<std::u16string> expected;
    {
        Buffers b;
        for (std::size_t i = 0; i < v4.size(); i += 16) {
            LookupAddressIntV4W(v4[i], &b.record);
            expected.push_back(answerOf(b));
        }
    }
    stop = false;
    long peak = residentKiB();
    uint64_t reloads = 0;
    std::thread reloader([&] {
        const std::pair<uint32_t, const std::string *> files[] = {
            {DB_QQWRY_DAT, &dat}, {DB_QQWRY_DB, &db}, {DB_SIXLODE, &six}};
        const auto end =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(reloadSeconds));
        for (std::size_t i = 0; Clock::now() < end; ++i, ++reloads) {
            ReloadDatabaseWithPathA(files[i % 3].first, files[i % 3].second->c_str());
            peak = std::max(peak, residentKiB());
        }
        stop = true;
    });
    const Waiting busy = lookUpUntil(std::max(1u, n - 1), stop, v4, &expected);
    reloader.join();
    reportWaiting("reloading", busy, reloadSeconds);
    std::printf("reloading_wrong_answers %llu\nreloads %llu\n", static_cast<unsigned long long>(busy.wrong),
                static_cast<unsigned long long>(reloads));
    std::printf("memory_before_reloads_kib %ld\nmemory_peak_beyond_that_kib %ld\nmemory_of_three_loads_kib %ld\n",
                loaded, peak - loaded, databases);
    return 0;
}
