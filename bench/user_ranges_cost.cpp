// What the user's ranges cost a lookup, a load and memory.
//
//   user_ranges_cost DIR [ROWS...]
//
// DIR holds QQWry.db and Sixlode.db. For each count of rows (1,000 and
// 100,000 by default) a MyIP.dbf is made whose rows carry both families:
// a /24 drawn at random, one in ten of them a /28 inside an earlier row's /24,
// and a /48 of /64 prefixes likewise. Figures: the time to load it into both
// slots (median of five); its index's bytes a row in each table beside the
// texts, as the loader builds them; and the ratio of a spread lookup (IPv4
// through QQWry.db, IPv6 through Sixlode.db) with the table loaded to the same
// lookup without it, timed in alternating slices over the same addresses.
// Lookups go through the shared library's C interface.
#include "bench_data.h"
#include "tarnwell.h"
#include "user_ranges.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::vector<uint8_t> myIpTable(std::size_t rows)
{
    std::mt19937_64 rng(bench::kUniformSeed + rows);
    std::vector<fixtures::DbfRow> out;
    std::vector<uint32_t> blocks;
    std::vector<uint64_t> prefixes;
    std::set<uint32_t> taken;
    for (std::size_t i = 0; i < rows; ++i) {
        uint32_t first, last;
        uint64_t low, high;
        if (i % 10 == 9) {
            const std::size_t outer = rng() % blocks.size();
            first = blocks[outer] | (rng() & 0xF0);
            last = first | 0x0F;
            low = prefixes[outer] | (rng() & 0xF000);
            high = low | 0x0FFF;
        } else {
            do
                first = static_cast<uint32_t>(rng()) & 0xFFFFFF00u;
            while (!taken.insert(first).second);
            last = first | 0xFF;
            low = rng() & 0xFFFFFFFFFFFF0000u;
            high = low | 0xFFFF;
            blocks.push_back(first);
            prefixes.push_back(low);
        }
        char start4[16], end4[16], start6[17], end6[17];
        std::snprintf(start4, sizeof start4, "%03u.%03u.%03u.%03u", first >> 24, first >> 16 & 255, first >> 8 & 255,
                      first & 255);
        std::snprintf(end4, sizeof end4, "%03u.%03u.%03u.%03u", last >> 24, last >> 16 & 255, last >> 8 & 255,
                      last & 255);
        std::snprintf(start6, sizeof start6, "%016llX", static_cast<unsigned long long>(low));
        std::snprintf(end6, sizeof end6, "%016llX", static_cast<unsigned long long>(high));
        out.push_back({{start4, end4, start6, end6, "user", std::to_string(i)}});
    }
    return fixtures::makeDbf(fixtures::kMyIpFields, out);
}

using Buffers = bench::WideBuffers;

// The time of `slices` slices of each side, taken in turn; `setUp(side)`
// makes the engine ready for a side between slices, untimed.
template <class SetUp, class Lookup>
double ratio(SetUp setUp, Lookup lookup)
{
    constexpr std::size_t kSlice = 200'000;
    constexpr int kSlices = 10;
    double seconds[2] = {};
    std::size_t first = 0;
    for (int s = 0; s < kSlices; ++s, first += kSlice)
        for (int side = 0; side < 2; ++side) {
            setUp(side);
            const auto t0 = Clock::now();
            for (std::size_t k = 0; k < kSlice; ++k)
                lookup((first + k) % bench::kAddresses);
            seconds[side] += std::chrono::duration<double>(Clock::now() - t0).count();
        }
    return seconds[1] / seconds[0];
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: user_ranges_cost DIR [ROWS...]\n");
        return 2;
    }
    const fs::path dir = argv[1];
    std::vector<std::size_t> counts;
    for (int i = 2; i < argc; ++i)
        counts.push_back(std::strtoul(argv[i], nullptr, 10));
    if (counts.empty())
        counts = {1'000, 100'000};
    const std::string db = (dir / "QQWry.db").string(), six = (dir / "Sixlode.db").string();
    if ((ReloadDatabaseWithPathA(DB_QQWRY_DB, db.c_str()) | ReloadDatabaseWithPathA(DB_SIXLODE, six.c_str())) !=
        (DB_QQWRY_DB | DB_SIXLODE)) {
        std::fprintf(stderr, "QQWry.db or Sixlode.db of %s did not load\n", dir.c_str());
        return 1;
    }
    const auto v4 = bench::spreadKeys(bench::ipdbStarts(bench::readFile(db)), bench::kSpreadSeed);
    const auto highs = bench::spreadKeys(bench::ipdbStarts<uint64_t>(bench::readFile(six)), bench::kSpreadSeed + 6);
    const auto lows = bench::uniformKeys<uint64_t>(bench::kSpreadSeed + 7);
    Buffers b;
    // Every answer of both databases kept before any is timed.
    for (std::size_t i = 0; i < bench::kAddresses; ++i) {
        LookupAddressIntV4W(v4[i], &b.record);
        LookupAddressIntV6W({lows[i], highs[i]}, &b.record);
    }

    const fs::path scratch = fs::temp_directory_path() / ("tarnwell-user-ranges-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    for (const std::size_t rows : counts) {
        const std::vector<uint8_t> image = myIpTable(rows);
        const std::string path = (scratch / "MyIP.dbf").string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(image.data()), image.size());
        constexpr uint32_t kBoth = DB_MYIP_V4 | DB_MYIP_V6;

        std::vector<double> loads;
        for (int i = 0; i < 5; ++i) {
            const auto t0 = Clock::now();
            if (ReloadDatabaseWithPathA(kBoth, path.c_str()) != kBoth) {
                std::fprintf(stderr, "the MyIP.dbf of %zu rows did not load\n", rows);
                return 1;
            }
            loads.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        std::sort(loads.begin(), loads.end());

        tarnwell::UserRangeTable table4, table6;
        tarnwell::LoadUserRanges(image, table4, tarnwell::kUserRangesV4);
        tarnwell::LoadUserRanges(image, table6, tarnwell::kUserRangesV6);

        // Without the table: its slots emptied by a load that fails.
        const auto setUp = [&](int side) {
            ReloadDatabaseWithPathA(kBoth, side ? path.c_str() : "/nonexistent/tarnwell");
        };
        const double ratio4 = ratio(setUp, [&](std::size_t i) { LookupAddressIntV4W(v4[i], &b.record); });
        const double ratio6 = ratio(setUp, [&](std::size_t i) { LookupAddressIntV6W({lows[i], highs[i]}, &b.record); });

        std::printf("rows %zu load_both_slots_ms %.1f\n", rows, loads[loads.size() / 2]);
        std::printf("rows %zu index_bytes_a_row ipv4 %.1f ipv6 %.1f texts_bytes_a_row ipv4 %.1f ipv6 %.1f\n", rows,
                    static_cast<double>(table4.v4.keys.reservedBytes()) / static_cast<double>(rows),
                    static_cast<double>(table6.v6.keys.reservedBytes()) / static_cast<double>(rows),
                    static_cast<double>(table4.v4.texts.capacity()) / static_cast<double>(rows),
                    static_cast<double>(table6.v6.texts.capacity()) / static_cast<double>(rows));
        std::printf("rows %zu lookup_ratio_to_none ipv4_qqwry_db %.3f ipv6_sixlode_db %.3f\n", rows, ratio4, ratio6);
    }
    fs::remove_all(scratch);
    return 0;
}
