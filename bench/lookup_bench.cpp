// Lookups on the real data, over one fixed set of a million random addresses,
// next to the floor every lookup pays: a plain binary search over the same
// range starts, with no texts and no lock.
#include "../tests/fixtures/dbf_writer.h"
#include "../tests/fixtures/ipdb_writer.h"
#include "codepage.h"
#include "large_pages.h"
#include "qqwry.h"
#include "stages.h"
#include "tarnwell.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kAddresses = 1'000'000;

void writeFile(const fs::path &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

std::vector<uint8_t> readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The databases of one run: the shipped QQWry.dat, its conversion, a made-up
// Sixlode.db of 500,000 prefixes and a MyIP.dbf of 1,000 ranges.
struct Data {
    fs::path dir;
    std::string qqwryDat, qqwryDb, sixlode, myIp;
    std::vector<uint32_t> addresses;
    // Each text in a fixed slot of one array, read in order like the numbers:
    // strings of their own would scatter the inputs over the heap.
    std::vector<std::array<tw_wchar_t, 16>> addressTexts;
    std::vector<Ipv6Address> addresses6;
    std::vector<uint32_t> rangeStarts;

    Data()
    {
        dir = fs::temp_directory_path() / ("tarnwell-bench-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(fs::path(TARNWELL_DATA_DIR) / "qqwry.dat", dir / "qqwry.dat");
        convert();
        qqwryDat = (dir / "qqwry.dat").string();
        qqwryDb = (dir / "qqwry.db").string();

        std::mt19937_64 rng(20261215);
        addresses.resize(kAddresses);
        for (auto &a : addresses)
            a = static_cast<uint32_t>(rng());
        for (uint32_t a : addresses) {
            char text[16];
            std::snprintf(text, sizeof text, "%u.%u.%u.%u", a >> 24, a >> 16 & 255, a >> 8 & 255, a & 255);
            std::array<tw_wchar_t, 16> &wide = addressTexts.emplace_back();
            std::copy(text, text + std::char_traits<char>::length(text) + 1, wide.begin());
        }

        std::vector<uint64_t> prefixes(500'000);
        for (auto &p : prefixes)
            p = rng();
        std::sort(prefixes.begin(), prefixes.end());
        fixtures::IpdbWriter six(8, 3);
        std::vector<uint32_t> records;
        for (int i = 0; i < 1000; ++i)
            records.push_back(six.record("区域" + std::to_string(i), "网络" + std::to_string(i)));
        std::vector<fixtures::IpdbWriter::Entry> entries;
        for (std::size_t i = 0; i < prefixes.size(); ++i)
            entries.push_back({prefixes[i], records[i % records.size()]});
        sixlode = (dir / "Sixlode.db").string();
        writeFile(sixlode, six.finish(entries));
        for (std::size_t i = 0; i < kAddresses; ++i)
            addresses6.push_back({rng(), rng()});

        std::vector<fixtures::DbfRow> rows;
        for (int i = 0; i < 1000; ++i) {
            char start[16], end[16];
            std::snprintf(start, sizeof start, "%03d.%03d.000.000", 10 + i / 250, i % 250);
            std::snprintf(end, sizeof end, "%03d.%03d.255.255", 10 + i / 250, i % 250);
            rows.push_back({{start, end, "", "", "user", std::to_string(i)}});
        }
        myIp = (dir / "MyIP.dbf").string();
        writeFile(myIp, fixtures::makeDbf(fixtures::kMyIpFields, rows));

        const auto image = readFile(qqwryDat);
        tarnwell::QQWryIndex index;
        tarnwell::ReadQQWryIndex(image, index);
        for (uint32_t i = 0; i < index.count; ++i)
            rangeStarts.push_back(tarnwell::QQWryEntryAt(image, index, i).start);
    }

    ~Data() { fs::remove_all(dir); }

    void convert()
    {
        const fs::path previous = fs::current_path();
        fs::current_path(dir);
        std::ostringstream out, err;
        tarnwell::Console console{out, err};
        const auto files = tarnwell::MakePosixFileSystem();
        if (tarnwell::RunConverter(*files, console) != 0)
            std::fprintf(stderr, "conversion failed: %s\n", err.str().c_str());
        fs::current_path(previous);
    }

    // Exactly the slots of `mask` hold their file; the others hold nothing.
    void loadOnly(uint32_t mask) const
    {
        ReloadDatabaseWithPathA(DB_ALL, "/nonexistent/tarnwell");
        if (mask & DB_QQWRY_DB)
            ReloadDatabaseWithPathA(DB_QQWRY_DB, qqwryDb.c_str());
        if (mask & DB_QQWRY_DAT)
            ReloadDatabaseWithPathA(DB_QQWRY_DAT, qqwryDat.c_str());
        if (mask & DB_SIXLODE)
            ReloadDatabaseWithPathA(DB_SIXLODE, sixlode.c_str());
        if (mask & DB_MYIP_V4)
            ReloadDatabaseWithPathA(DB_MYIP_V4, myIp.c_str());
    }
};

const Data &data()
{
    static const Data d;
    return d;
}

struct WideBuffers {
    tw_wchar_t country[TARNWELL_TEXT_CAPACITY], local[TARNWELL_TEXT_CAPACITY];
    AddressRecordW record{country, local};
};

// The floor: the last range start at or below the address, by plain halving.
template <class Starts>
std::size_t floorSearch(const Starts &starts, uint32_t address)
{
    std::size_t lo = 0, hi = starts.size();
    while (lo + 1 < hi) {
        const std::size_t mid = (lo + hi) / 2;
        (starts[mid] > address ? hi : lo) = mid;
    }
    return lo;
}

template <class Starts>
void plainBinarySearch(benchmark::State &state, const Starts &starts)
{
    const auto &addresses = data().addresses;
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(floorSearch(starts, addresses[i++ % kAddresses]));
    state.SetItemsProcessed(state.iterations());
}

void BM_PlainBinarySearch(benchmark::State &state) { plainBinarySearch(state, data().rangeStarts); }
BENCHMARK(BM_PlainBinarySearch);

// The same search over the same starts held in the large pages the engine
// keeps its images in: how much of the floor is address translation.
void BM_PlainBinarySearch_LargePages(benchmark::State &state)
{
    const auto &starts = data().rangeStarts;
    const std::vector<uint32_t, tarnwell::LargePageAllocator<uint32_t>> inLargePages(starts.begin(), starts.end());
    plainBinarySearch(state, inLargePages);
}
BENCHMARK(BM_PlainBinarySearch_LargePages);

// Runs `lookup` over the fixed inputs with exactly the slots of `mask` loaded.
template <class Input, class Lookup>
void runLookups(benchmark::State &state, uint32_t mask, const std::vector<Input> &inputs, Lookup lookup)
{
    data().loadOnly(mask);
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(lookup(inputs[i++ % kAddresses]));
    state.SetItemsProcessed(state.iterations());
}

void lookupV4W(benchmark::State &state, uint32_t mask)
{
    WideBuffers out;
    runLookups(state, mask, data().addresses, [&](uint32_t ip) { return LookupAddressIntV4W(ip, &out.record); });
}

void BM_LookupAddressIntV4W_QQWryDb(benchmark::State &state) { lookupV4W(state, DB_QQWRY_DB); }
BENCHMARK(BM_LookupAddressIntV4W_QQWryDb);

void BM_LookupAddressIntV4W_QQWryDat(benchmark::State &state) { lookupV4W(state, DB_QQWRY_DAT); }
BENCHMARK(BM_LookupAddressIntV4W_QQWryDat);

// A linear scan of the user's 1,000 ranges before QQWry.db answers.
void BM_LookupAddressIntV4W_MyIpThenQQWryDb(benchmark::State &state) { lookupV4W(state, DB_MYIP_V4 | DB_QQWRY_DB); }
BENCHMARK(BM_LookupAddressIntV4W_MyIpThenQQWryDb);

void BM_LookupAddressW_Text(benchmark::State &state)
{
    WideBuffers out;
    runLookups(state, DB_QQWRY_DB, data().addressTexts,
               [&](const std::array<tw_wchar_t, 16> &text) { return LookupAddressW(text.data(), &out.record); });
}
BENCHMARK(BM_LookupAddressW_Text);

void BM_LookupAddressIntV4A(benchmark::State &state)
{
    char country[TARNWELL_TEXT_CAPACITY], local[TARNWELL_TEXT_CAPACITY];
    AddressRecordA record{country, local};
    runLookups(state, DB_QQWRY_DB, data().addresses, [&](uint32_t ip) { return LookupAddressIntV4A(ip, &record); });
}
BENCHMARK(BM_LookupAddressIntV4A);

void BM_LookupAddressIntV6W_Sixlode(benchmark::State &state)
{
    WideBuffers out;
    runLookups(state, DB_SIXLODE, data().addresses6,
               [&](Ipv6Address address) { return LookupAddressIntV6W(address, &out.record); });
}
BENCHMARK(BM_LookupAddressIntV6W_Sixlode);

// The ratio of a lookup to the floor. On a shared machine the speed of memory
// drifts from one second to the next, and benchmarks run one after another
// meet different speeds; so the floor and the lookup are timed here in
// alternating slices over the same addresses, and the ratio is of their sums.
template <class Lookup>
void ratioToFloor(benchmark::State &state, uint32_t mask, Lookup lookup)
{
    using Clock = std::chrono::steady_clock;
    constexpr std::size_t kSlice = 200'000;
    data().loadOnly(mask);
    const auto &starts = data().rangeStarts;
    const auto &addresses = data().addresses;
    Clock::duration floorTime{}, lookupTime{};
    std::size_t first = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (std::size_t k = 0; k < kSlice; ++k)
            benchmark::DoNotOptimize(floorSearch(starts, addresses[(first + k) % kAddresses]));
        const auto t1 = Clock::now();
        for (std::size_t k = 0; k < kSlice; ++k)
            benchmark::DoNotOptimize(lookup((first + k) % kAddresses));
        const auto t2 = Clock::now();
        floorTime += t1 - t0;
        lookupTime += t2 - t1;
        first += kSlice;
    }
    const double calls = static_cast<double>(first);
    state.counters["floor_ns"] = std::chrono::duration<double, std::nano>(floorTime).count() / calls;
    state.counters["lookup_ns"] = std::chrono::duration<double, std::nano>(lookupTime).count() / calls;
    state.counters["ratio"] = std::chrono::duration<double>(lookupTime) / std::chrono::duration<double>(floorTime);
}

void BM_Ratio_IntV4W_QQWryDb(benchmark::State &state)
{
    WideBuffers out;
    ratioToFloor(state, DB_QQWRY_DB, [&](std::size_t i) { return LookupAddressIntV4W(data().addresses[i], &out.record); });
}
BENCHMARK(BM_Ratio_IntV4W_QQWryDb)->Iterations(20);

void BM_Ratio_IntV4W_QQWryDat(benchmark::State &state)
{
    WideBuffers out;
    ratioToFloor(state, DB_QQWRY_DAT, [&](std::size_t i) { return LookupAddressIntV4W(data().addresses[i], &out.record); });
}
BENCHMARK(BM_Ratio_IntV4W_QQWryDat)->Iterations(20);

void BM_Ratio_Text_QQWryDb(benchmark::State &state)
{
    WideBuffers out;
    ratioToFloor(state, DB_QQWRY_DB,
                 [&](std::size_t i) { return LookupAddressW(data().addressTexts[i].data(), &out.record); });
}
BENCHMARK(BM_Ratio_Text_QQWryDb)->Iterations(20);

// QQWry.dat, QQWry.db and Sixlode.db read from disk, checked and indexed.
void BM_ReloadAllThree(benchmark::State &state)
{
    const Data &d = data();
    for (auto _ : state) {
        uint32_t loaded = ReloadDatabaseWithPathA(DB_QQWRY_DAT, d.qqwryDat.c_str());
        loaded |= ReloadDatabaseWithPathA(DB_QQWRY_DB, d.qqwryDb.c_str());
        loaded |= ReloadDatabaseWithPathA(DB_SIXLODE, d.sixlode.c_str());
        if (loaded != (DB_QQWRY_DAT | DB_QQWRY_DB | DB_SIXLODE))
            state.SkipWithError("a database did not load");
    }
}
BENCHMARK(BM_ReloadAllThree)->Unit(benchmark::kMillisecond);

}  // namespace
