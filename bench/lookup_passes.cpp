// Spread lookups over one real file, pass after pass over the same 100,000
// addresses, for a cache simulator. The simulator counts the misses of a whole
// run, loading and address generation included; a run of three passes less a
// run of one leaves two passes of a warm engine, whatever the load cost.
//
//   lookup_passes dat|db|six FILE PASSES [uniform]
//
// With "uniform", the addresses are drawn over the whole address space instead.
// dat: QQWry.dat, db: its conversion QQWry.db, six: Sixlode.db. It calls the
// shared library through its C interface alone, like first_reload.
#include "bench_data.h"
#include "tarnwell.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kPassAddresses = 100'000;

bool uniform = false;

template <class Key>
std::vector<Key> passAddresses(const std::vector<Key> &starts)
{
    if (!uniform)
        return bench::spreadKeys(starts, bench::kSpreadSeed, kPassAddresses);
    auto keys = bench::uniformKeys<Key>(bench::kUniformSeed);
    keys.resize(kPassAddresses);
    return keys;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4 && !(argc == 5 && std::string(argv[4]) == "uniform")) {
        std::fprintf(stderr, "usage: lookup_passes dat|db|six FILE PASSES [uniform]\n");
        return 2;
    }
    const std::string kind = argv[1];
    const char *file = argv[2];
    const int passes = std::atoi(argv[3]);
    uniform = argc == 5;
    const int32_t slot = kind == "dat" ? DB_QQWRY_DAT : kind == "db" ? DB_QQWRY_DB : DB_SIXLODE;
    ReloadDatabaseWithPathA(DB_ALL, "/nonexistent/tarnwell");
    if (ReloadDatabaseWithPathA(slot, file) != static_cast<uint32_t>(slot)) {
        std::fprintf(stderr, "%s did not load\n", file);
        return 1;
    }
    const auto image = bench::readFile(file);
    tw_wchar_t country[TARNWELL_TEXT_CAPACITY], local[TARNWELL_TEXT_CAPACITY];
    AddressRecordW record{country, local};
    uint64_t found = 0;
    // The upper halves alone, 8 bytes an address: the lower half never
    // decides a lookup, and a smaller input leaves the cache to the lookups.
    if (kind == "six") {
        const auto highs = passAddresses(bench::ipdbStarts<uint64_t>(image));
        for (int pass = 0; pass < passes; ++pass)
            for (uint64_t high : highs)
                found += LookupAddressIntV6W({0, high}, &record) == 2 && country[0] != 0;
    } else {
        const auto addresses = passAddresses(kind == "dat" ? bench::qqwryDatStarts(image) : bench::ipdbStarts(image));
        for (int pass = 0; pass < passes; ++pass)
            for (uint32_t ip : addresses)
                found += LookupAddressIntV4W(ip, &record) == 2 && country[0] != 0;
    }
    std::printf("%llu lookups answered with a country\n", static_cast<unsigned long long>(found));
    return 0;
}
