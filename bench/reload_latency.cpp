// How long a lookup can wait while another thread reloads in a loop.
//
//   reload_latency DIR [SECONDS]
//
// loads QQWry.dat, QQWry.db and Sixlode.db of DIR, then looks up spread IPv4
// addresses through QQWry.db for SECONDS (5 by default) with no reload, and as
// long again while a second thread reloads the three files one after another,
// without a pause; then it reloads them as long again with no lookups. Each
// lookup is timed on its own; the figures are the number of lookups, the
// slowest one and how many took longer than a few bounds, and the number of
// reloads with and without lookups beside them. Like first_reload, it calls
// the shared library through its C interface alone, so LD_LIBRARY_PATH
// chooses the build it measures.
#include "bench_data.h"
#include "tarnwell.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::array<long, 4> kBoundsNs = {10'000, 100'000, 1'000'000, 10'000'000};

struct Latencies {
    uint64_t lookups = 0;
    long slowestNs = 0;
    std::array<uint64_t, kBoundsNs.size()> longerThan = {};
};

Latencies lookUpFor(std::chrono::duration<double> span, const std::vector<uint32_t> &addresses)
{
    tw_wchar_t country[TARNWELL_TEXT_CAPACITY], local[TARNWELL_TEXT_CAPACITY];
    AddressRecordW record{country, local};
    Latencies out;
    const auto end = Clock::now() + span;
    for (auto now = Clock::now(); now < end; ++out.lookups) {
        LookupAddressIntV4W(addresses[out.lookups % addresses.size()], &record);
        const auto after = Clock::now();
        const long ns = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(after - now).count());
        out.slowestNs = std::max(out.slowestNs, ns);
        for (std::size_t i = 0; i < kBoundsNs.size(); ++i)
            out.longerThan[i] += ns > kBoundsNs[i];
        now = after;
    }
    return out;
}

void report(const char *name, const Latencies &l)
{
    std::printf("%s_lookups %llu\n%s_slowest_us %.1f\n", name, static_cast<unsigned long long>(l.lookups), name,
                static_cast<double>(l.slowestNs) / 1e3);
    for (std::size_t i = 0; i < kBoundsNs.size(); ++i)
        std::printf("%s_longer_than_%ldus %llu\n", name, kBoundsNs[i] / 1000,
                    static_cast<unsigned long long>(l.longerThan[i]));
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: reload_latency DIR [SECONDS]\n");
        return 2;
    }
    const fs::path dir = argv[1];
    const std::chrono::duration<double> span(argc == 3 ? std::atof(argv[2]) : 5.0);
    const std::string files[] = {(dir / "QQWry.dat").string(), (dir / "QQWry.db").string(),
                                 (dir / "Sixlode.db").string()};
    const uint32_t masks[] = {DB_QQWRY_DAT, DB_QQWRY_DB, DB_SIXLODE};
    uint32_t loaded = 0;
    for (int i = 0; i < 3; ++i)
        loaded |= ReloadDatabaseWithPathA(masks[i], files[i].c_str());
    if (loaded != (DB_QQWRY_DAT | DB_QQWRY_DB | DB_SIXLODE)) {
        std::fprintf(stderr, "loaded %X of %s\n", loaded, dir.c_str());
        return 1;
    }
    std::ifstream in(files[1], std::ios::binary);
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto addresses = bench::spreadKeys(bench::ipdbStarts(image), 20261216);

    report("quiet", lookUpFor(span, addresses));

    std::atomic<bool> stop{false};
    uint64_t reloads = 0;
    const auto reloadUntilStopped = [&] {
        for (int i = 0; !stop; i = (i + 1) % 3, ++reloads)
            ReloadDatabaseWithPathA(masks[i], files[i].c_str());
    };
    std::thread reloader(reloadUntilStopped);
    const Latencies busy = lookUpFor(span, addresses);
    stop = true;
    reloader.join();
    report("reloading", busy);
    std::printf("reloads_beside_lookups %llu\n", static_cast<unsigned long long>(reloads));

    stop = false;
    reloads = 0;
    reloader = std::thread(reloadUntilStopped);
    std::this_thread::sleep_for(span);
    stop = true;
    reloader.join();
    std::printf("reloads_alone %llu\n", static_cast<unsigned long long>(reloads));
    return 0;
}
