// One thread's lookups through two builds of the shared library in one
// process, timed in alternating slices over the same addresses, so that both
// meet the same drift of a shared machine: the ratio of build A's time to
// build B's.
//
//   paired_builds LIB_A LIB_B db|dat|six FILE [SLICES]
//
// Each library is loaded from its own path with its own symbols (RTLD_LOCAL),
// so each keeps its own engine; both load FILE (QQWry.db, QQWry.dat or
// Sixlode.db) and meet its spread addresses once before they are timed.
#include "bench_data.h"
#include "tarnwell.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Build {
    uint32_t (*reload)(uint32_t, const char *);
    int32_t (*lookup4)(uint32_t, AddressRecordW *);
    int32_t (*lookup6)(Ipv6Address, AddressRecordW *);
};

template <class F>
void resolve(void *library, const char *name, F &function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    if (!function) {
        std::fprintf(stderr, "no %s: %s\n", name, dlerror());
        std::exit(1);
    }
}

Build open(const char *path)
{
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        std::exit(1);
    }
    Build b{};
    resolve(library, "ReloadDatabaseWithPathA", b.reload);
    resolve(library, "LookupAddressIntV4W", b.lookup4);
    resolve(library, "LookupAddressIntV6W", b.lookup6);
    return b;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: paired_builds LIB_A LIB_B db|dat|six FILE [SLICES]\n");
        return 2;
    }
    const Build builds[2] = {open(argv[1]), open(argv[2])};
    const std::string kind = argv[3];
    const char *file = argv[4];
    const int slices = argc == 6 ? std::atoi(argv[5]) : 40;
    const uint32_t mask = kind == "db" ? DB_QQWRY_DB : kind == "dat" ? DB_QQWRY_DAT : DB_SIXLODE;
    for (const Build &b : builds)
        if (b.reload(DB_ALL, "/nonexistent/tarnwell") != 0 || b.reload(mask, file) != mask) {
            std::fprintf(stderr, "%s did not load\n", file);
            return 1;
        }
    const auto image = bench::readFile(file);
    std::vector<uint32_t> v4;
    std::vector<Ipv6Address> v6;
    if (kind == "six") {
        const auto highs = bench::spreadKeys(bench::ipdbStarts<uint64_t>(image), bench::kSpreadSeed + 6);
        const auto lows = bench::uniformKeys<uint64_t>(bench::kSpreadSeed + 7);
        for (std::size_t i = 0; i < bench::kAddresses; ++i)
            v6.push_back({lows[i], highs[i]});
    } else {
        v4 = bench::spreadKeys(kind == "db" ? bench::ipdbStarts(image) : bench::qqwryDatStarts(image),
                               bench::kSpreadSeed);
    }
    bench::WideBuffers out;
    const auto run = [&](const Build &b, std::size_t first, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t i = (first + k) % bench::kAddresses;
            if (v6.empty())
                b.lookup4(v4[i], &out.record);
            else
                b.lookup6(v6[i], &out.record);
        }
    };
    for (const Build &b : builds)
        run(b, 0, bench::kAddresses);

    constexpr std::size_t kSlice = 200'000;
    double seconds[2] = {};
    std::vector<double> ratios;
    for (int s = 0; s < slices; ++s) {
        double slice[2];
        // Each build goes first in every other slice.
        for (int turn = 0; turn < 2; ++turn) {
            const int which = (s + turn) % 2;
            const auto t0 = Clock::now();
            run(builds[which], s * kSlice, kSlice);
            slice[which] = std::chrono::duration<double>(Clock::now() - t0).count();
            seconds[which] += slice[which];
        }
        ratios.push_back(slice[0] / slice[1]);
    }
    std::sort(ratios.begin(), ratios.end());
    const double calls = static_cast<double>(slices) * kSlice;
    std::printf("%s a_ns %.1f b_ns %.1f ratio %.3f slice_ratios min %.3f median %.3f max %.3f\n", kind.c_str(),
                seconds[0] / calls * 1e9, seconds[1] / calls * 1e9, seconds[0] / seconds[1], ratios.front(),
                ratios[ratios.size() / 2], ratios.back());
    return 0;
}
