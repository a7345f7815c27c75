// Lookups on the real data, over two fixed sets of a million addresses each
// (uniform, and spread over the ranges: bench_data.h), next to the floor every
// lookup pays: a plain binary search over the same range starts, with no texts
// and no lock.
#include "bench_data.h"
#include "codepage.h"
#include "image_reader.h"
#include "ipdb.h"
#include "large_pages.h"
#include "maxmind_reader.h"
#include "mmdb_stage.h"
#include "qqwry.h"
#include "stages.h"
#include "tarnwell.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bench::kAddresses;

void writeFile(const fs::path &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

using AddressText = std::array<tw_wchar_t, 16>;

// Each text in a fixed slot of one array, read in order like the numbers:
// strings of their own would scatter the inputs over the heap.
std::vector<AddressText> dottedTexts(const std::vector<uint32_t> &addresses)
{
    std::vector<AddressText> texts;
    texts.reserve(addresses.size());
    for (uint32_t a : addresses) {
        char text[16];
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", a >> 24, a >> 16 & 255, a >> 8 & 255, a & 255);
        AddressText &wide = texts.emplace_back();
        std::copy(text, text + std::char_traits<char>::length(text) + 1, wide.begin());
    }
    return texts;
}

// One address set against one index: the numbers, their dotted texts, and the
// index's own starts for the floor.
template <class Key>
struct AddressSet {
    const std::vector<Key> *starts;
    std::vector<Key> keys;
};

enum Set { kUniform, kSpread };

// A Sixlode.db, its keys (the upper halves of its range starts) and both
// address sets over them; the lower halves never decide a lookup and are
// random all the same.
struct Sixlode {
    std::string path;
    std::vector<uint64_t> starts, uniform, spread;
    std::vector<Ipv6Address> uniformV6, spreadV6;

    Sixlode(std::string file, std::vector<uint64_t> keys) : path(std::move(file)), starts(std::move(keys))
    {
        uniform = bench::uniformKeys<uint64_t>(bench::kUniformSeed + 6);
        spread = bench::spreadKeys(starts, bench::kSpreadSeed + 6);
        const auto lows = bench::uniformKeys<uint64_t>(bench::kSpreadSeed + 7);
        for (std::size_t i = 0; i < kAddresses; ++i) {
            uniformV6.push_back({lows[i], uniform[i]});
            spreadV6.push_back({lows[i], spread[i]});
        }
    }

    const std::vector<uint64_t> &keys(Set set) const { return set == kUniform ? uniform : spread; }
    const std::vector<Ipv6Address> &v6(Set set) const { return set == kUniform ? uniformV6 : spreadV6; }
};

// The databases of one run: the shipped QQWry.dat, its conversion, the real
// Sixlode.db built from the shipped range lists, a made-up Sixlode.db of
// 500,000 prefixes sharing 1,000 records, and a MyIP.dbf of 1,000 ranges; the
// range starts of each index, and both address sets for each.
struct Data {
    fs::path dir;
    std::string qqwryDat, qqwryDb, myIp, exportMmdb;
    std::vector<uint32_t> startsDat, startsDb;
    std::vector<uint32_t> uniform4, spreadDb, spreadDat;
    std::vector<AddressText> uniformTexts, spreadTexts;
    Sixlode sixlode, madeUpSixlode;

    Data()
        : dir(fs::temp_directory_path() / ("tarnwell-bench-" + std::to_string(::getpid()))),
          sixlode(TARNWELL_BENCH_DATA_DIR "/Sixlode.db",
                  bench::ipdbStarts<uint64_t>(bench::readFile(TARNWELL_BENCH_DATA_DIR "/Sixlode.db"))),
          madeUpSixlode((dir / "Sixlode.db").string(), bench::sixlodePrefixes())
    {
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(fs::path(TARNWELL_DATA_DIR) / "qqwry.dat", dir / "qqwry.dat");
        convert();
        exportMmdb = (dir / "Tarnwell.mmdb").string();
        exportToMmdb();
        qqwryDat = (dir / "qqwry.dat").string();
        qqwryDb = (dir / "qqwry.db").string();
        writeFile(madeUpSixlode.path, bench::sixlodeImage());
        myIp = (dir / "MyIP.dbf").string();
        writeFile(myIp, bench::myIpImage());

        startsDat = bench::qqwryDatStarts(bench::readFile(qqwryDat));
        startsDb = bench::ipdbStarts(bench::readFile(qqwryDb));

        uniform4 = bench::uniformKeys<uint32_t>(bench::kUniformSeed);
        spreadDb = bench::spreadKeys(startsDb, bench::kSpreadSeed);
        spreadDat = bench::spreadKeys(startsDat, bench::kSpreadSeed);
        uniformTexts = dottedTexts(uniform4);
        spreadTexts = dottedTexts(spreadDb);
    }

    ~Data() { fs::remove_all(dir); }

    void convert()
    {
        const fs::path previous = fs::current_path();
        fs::current_path(dir);
        std::ostringstream out, err;
        tarnwell::Console console{out, err};
        const auto files = tarnwell::MakePosixFileSystem();
        if (!tarnwell::convertDatToDb(*files, console))
            std::fprintf(stderr, "conversion failed: %s\n", err.str().c_str());
        fs::current_path(previous);
    }

    // dbconvert --mmdb in the folder that holds qqwry.dat and its conversion:
    // the answers of qqwry.db, the first of the two the engine asks.
    void exportToMmdb()
    {
        const fs::path previous = fs::current_path();
        fs::current_path(dir);
        std::ostringstream out, err;
        tarnwell::Console console{out, err};
        const auto files = tarnwell::MakePosixFileSystem();
        // libmaxminddb refuses a file whose build time is 0.
        const auto now = static_cast<uint64_t>(std::time(nullptr));
        if (!tarnwell::convertFolderToMmdb(*files, console, {exportMmdb, now}))
            std::fprintf(stderr, "export failed: %s\n", err.str().c_str());
        fs::current_path(previous);
    }

    // Exactly the slots of `mask` hold their file; the others hold nothing.
    void loadOnly(uint32_t mask, const Sixlode *six = nullptr) const
    {
        ReloadDatabaseWithPathA(DB_ALL, "/nonexistent/tarnwell");
        if (mask & DB_QQWRY_DB)
            ReloadDatabaseWithPathA(DB_QQWRY_DB, qqwryDb.c_str());
        if (mask & DB_QQWRY_DAT)
            ReloadDatabaseWithPathA(DB_QQWRY_DAT, qqwryDat.c_str());
        if (mask & DB_SIXLODE)
            ReloadDatabaseWithPathA(DB_SIXLODE, (six ? six : &sixlode)->path.c_str());
        if (mask & DB_MYIP_V4)
            ReloadDatabaseWithPathA(DB_MYIP_V4, myIp.c_str());
    }

    const std::vector<uint32_t> &db(Set set) const { return set == kUniform ? uniform4 : spreadDb; }
    const std::vector<uint32_t> &dat(Set set) const { return set == kUniform ? uniform4 : spreadDat; }
    const std::vector<AddressText> &texts(Set set) const { return set == kUniform ? uniformTexts : spreadTexts; }
};

const Data &data()
{
    static const Data d;
    return d;
}

using bench::WideBuffers;

struct NarrowBuffers {
    char country[TARNWELL_TEXT_CAPACITY], local[TARNWELL_TEXT_CAPACITY];
    AddressRecordA record{country, local};
};

// The floor: the last range start at or below the address, by plain halving.
template <class Starts, class Key>
std::size_t floorSearch(const Starts &starts, Key address)
{
    std::size_t lo = 0, hi = starts.size();
    while (lo + 1 < hi) {
        const std::size_t mid = (lo + hi) / 2;
        (starts[mid] > address ? hi : lo) = mid;
    }
    return lo;
}

template <class Starts, class Key>
void plainBinarySearch(benchmark::State &state, const Starts &starts, const std::vector<Key> &addresses)
{
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(floorSearch(starts, addresses[i++ % kAddresses]));
    state.SetItemsProcessed(state.iterations());
    state.counters["ranges"] = static_cast<double>(starts.size());
}

void BM_PlainBinarySearch(benchmark::State &state, Set set)
{
    plainBinarySearch(state, data().startsDb, data().db(set));
}
BENCHMARK_CAPTURE(BM_PlainBinarySearch, uniform, kUniform);
BENCHMARK_CAPTURE(BM_PlainBinarySearch, spread, kSpread);

void BM_PlainBinarySearch_Sixlode(benchmark::State &state, Set set)
{
    plainBinarySearch(state, data().sixlode.starts, data().sixlode.keys(set));
}
BENCHMARK_CAPTURE(BM_PlainBinarySearch_Sixlode, uniform, kUniform);
BENCHMARK_CAPTURE(BM_PlainBinarySearch_Sixlode, spread, kSpread);

void BM_PlainBinarySearch_SixlodeMadeUp(benchmark::State &state, Set set)
{
    plainBinarySearch(state, data().madeUpSixlode.starts, data().madeUpSixlode.keys(set));
}
BENCHMARK_CAPTURE(BM_PlainBinarySearch_SixlodeMadeUp, uniform, kUniform);
BENCHMARK_CAPTURE(BM_PlainBinarySearch_SixlodeMadeUp, spread, kSpread);

// Runs `lookup` over the fixed inputs with exactly the slots of `mask` loaded.
template <class Input, class Lookup>
void runLookups(benchmark::State &state, uint32_t mask, const std::vector<Input> &inputs, Lookup lookup,
                const Sixlode *six = nullptr)
{
    data().loadOnly(mask, six);
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(lookup(inputs[i++ % kAddresses]));
    state.SetItemsProcessed(state.iterations());
}

void BM_LookupAddressIntV4W_QQWryDb(benchmark::State &state, Set set)
{
    WideBuffers out;
    runLookups(state, DB_QQWRY_DB, data().db(set), [&](uint32_t ip) { return LookupAddressIntV4W(ip, &out.record); });
}
BENCHMARK_CAPTURE(BM_LookupAddressIntV4W_QQWryDb, uniform, kUniform);
BENCHMARK_CAPTURE(BM_LookupAddressIntV4W_QQWryDb, spread, kSpread);

void BM_LookupAddressIntV4W_QQWryDat(benchmark::State &state, Set set)
{
    WideBuffers out;
    runLookups(state, DB_QQWRY_DAT, data().dat(set), [&](uint32_t ip) { return LookupAddressIntV4W(ip, &out.record); });
}
BENCHMARK_CAPTURE(BM_LookupAddressIntV4W_QQWryDat, uniform, kUniform);
BENCHMARK_CAPTURE(BM_LookupAddressIntV4W_QQWryDat, spread, kSpread);

void BM_LookupAddressW_Text(benchmark::State &state, Set set)
{
    WideBuffers out;
    runLookups(state, DB_QQWRY_DB, data().texts(set),
               [&](const AddressText &text) { return LookupAddressW(text.data(), &out.record); });
}
BENCHMARK_CAPTURE(BM_LookupAddressW_Text, uniform, kUniform);
BENCHMARK_CAPTURE(BM_LookupAddressW_Text, spread, kSpread);

// The narrow form converts into the locale's character set; the ratio targets
// are for a UTF-8 locale, which the benchmarks of this form choose.
void BM_LookupAddressIntV4A(benchmark::State &state, Set set)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    NarrowBuffers out;
    runLookups(state, DB_QQWRY_DB, data().db(set), [&](uint32_t ip) { return LookupAddressIntV4A(ip, &out.record); });
}
BENCHMARK_CAPTURE(BM_LookupAddressIntV4A, uniform, kUniform);
BENCHMARK_CAPTURE(BM_LookupAddressIntV4A, spread, kSpread);

void lookupSixlode(benchmark::State &state, const Sixlode &six, Set set)
{
    WideBuffers out;
    runLookups(
        state, DB_SIXLODE, six.v6(set), [&](Ipv6Address address) { return LookupAddressIntV6W(address, &out.record); },
        &six);
}

void BM_LookupAddressIntV6W_Sixlode(benchmark::State &state, Set set)
{
    lookupSixlode(state, data().sixlode, set);
}
BENCHMARK_CAPTURE(BM_LookupAddressIntV6W_Sixlode, uniform, kUniform);
BENCHMARK_CAPTURE(BM_LookupAddressIntV6W_Sixlode, spread, kSpread);

void BM_LookupAddressIntV6W_SixlodeMadeUp(benchmark::State &state, Set set)
{
    lookupSixlode(state, data().madeUpSixlode, set);
}
BENCHMARK_CAPTURE(BM_LookupAddressIntV6W_SixlodeMadeUp, uniform, kUniform);
BENCHMARK_CAPTURE(BM_LookupAddressIntV6W_SixlodeMadeUp, spread, kSpread);

// The user's 1,000 ranges, through their index, before QQWry.db answers.
void BM_LookupAddressIntV4W_MyIpThenQQWryDb(benchmark::State &state)
{
    WideBuffers out;
    runLookups(state, DB_MYIP_V4 | DB_QQWRY_DB, data().uniform4,
               [&](uint32_t ip) { return LookupAddressIntV4W(ip, &out.record); });
}
BENCHMARK(BM_LookupAddressIntV4W_MyIpThenQQWryDb);

// The ratio of a lookup to its base (the floor, another lookup form, or
// libmaxminddb). On a shared machine the speed of memory drifts from one
// second to the next, and benchmarks run one after another meet different
// speeds; so the base and the lookup are timed here in alternating slices over
// the same addresses, and the ratio is of their sums.
template <class Base, class Lookup>
void ratio(benchmark::State &state, uint32_t mask, Base base, Lookup lookup, const Sixlode *six = nullptr)
{
    using Clock = std::chrono::steady_clock;
    constexpr std::size_t kSlice = 200'000;
    data().loadOnly(mask, six);
    Clock::duration baseTime{}, lookupTime{};
    std::size_t first = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (std::size_t k = 0; k < kSlice; ++k)
            benchmark::DoNotOptimize(base((first + k) % kAddresses));
        const auto t1 = Clock::now();
        for (std::size_t k = 0; k < kSlice; ++k)
            benchmark::DoNotOptimize(lookup((first + k) % kAddresses));
        const auto t2 = Clock::now();
        baseTime += t1 - t0;
        lookupTime += t2 - t1;
        first += kSlice;
    }
    const double calls = static_cast<double>(first);
    state.counters["base_ns"] = std::chrono::duration<double, std::nano>(baseTime).count() / calls;
    state.counters["lookup_ns"] = std::chrono::duration<double, std::nano>(lookupTime).count() / calls;
    state.counters["ratio"] = std::chrono::duration<double>(lookupTime) / std::chrono::duration<double>(baseTime);
}

void BM_Ratio_IntV4W_QQWryDb(benchmark::State &state, Set set)
{
    WideBuffers out;
    const auto &a = data().db(set);
    ratio(
        state, DB_QQWRY_DB, [&](std::size_t i) { return floorSearch(data().startsDb, a[i]); },
        [&](std::size_t i) { return LookupAddressIntV4W(a[i], &out.record); });
}
BENCHMARK_CAPTURE(BM_Ratio_IntV4W_QQWryDb, uniform, kUniform)->Iterations(20);
BENCHMARK_CAPTURE(BM_Ratio_IntV4W_QQWryDb, spread, kSpread)->Iterations(20);

void BM_Ratio_Text_QQWryDb(benchmark::State &state, Set set)
{
    WideBuffers out;
    const auto &a = data().db(set);
    const auto &texts = data().texts(set);
    ratio(
        state, DB_QQWRY_DB, [&](std::size_t i) { return floorSearch(data().startsDb, a[i]); },
        [&](std::size_t i) { return LookupAddressW(texts[i].data(), &out.record); });
}
BENCHMARK_CAPTURE(BM_Ratio_Text_QQWryDb, uniform, kUniform)->Iterations(20);
BENCHMARK_CAPTURE(BM_Ratio_Text_QQWryDb, spread, kSpread)->Iterations(20);

void BM_Ratio_IntV4W_QQWryDat(benchmark::State &state, Set set)
{
    WideBuffers out;
    const auto &a = data().dat(set);
    ratio(
        state, DB_QQWRY_DAT, [&](std::size_t i) { return floorSearch(data().startsDat, a[i]); },
        [&](std::size_t i) { return LookupAddressIntV4W(a[i], &out.record); });
}
BENCHMARK_CAPTURE(BM_Ratio_IntV4W_QQWryDat, uniform, kUniform)->Iterations(20);
BENCHMARK_CAPTURE(BM_Ratio_IntV4W_QQWryDat, spread, kSpread)->Iterations(20);

// The narrow form against the wide one, in a UTF-8 locale, through QQWry.db.
void BM_Ratio_IntV4A_ToIntV4W(benchmark::State &state, Set set)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    WideBuffers wide;
    NarrowBuffers narrow;
    const auto &a = data().db(set);
    ratio(
        state, DB_QQWRY_DB, [&](std::size_t i) { return LookupAddressIntV4W(a[i], &wide.record); },
        [&](std::size_t i) { return LookupAddressIntV4A(a[i], &narrow.record); });
}
BENCHMARK_CAPTURE(BM_Ratio_IntV4A_ToIntV4W, uniform, kUniform)->Iterations(20);
BENCHMARK_CAPTURE(BM_Ratio_IntV4A_ToIntV4W, spread, kSpread)->Iterations(20);

void ratioSixlode(benchmark::State &state, const Sixlode &six, Set set)
{
    WideBuffers out;
    const auto &keys = six.keys(set);
    const auto &v6 = six.v6(set);
    ratio(
        state, DB_SIXLODE, [&](std::size_t i) { return floorSearch(six.starts, keys[i]); },
        [&](std::size_t i) { return LookupAddressIntV6W(v6[i], &out.record); }, &six);
}

void BM_Ratio_IntV6W_Sixlode(benchmark::State &state, Set set)
{
    ratioSixlode(state, data().sixlode, set);
}
BENCHMARK_CAPTURE(BM_Ratio_IntV6W_Sixlode, uniform, kUniform)->Iterations(20);
BENCHMARK_CAPTURE(BM_Ratio_IntV6W_Sixlode, spread, kSpread)->Iterations(20);

void BM_Ratio_IntV6W_SixlodeMadeUp(benchmark::State &state, Set set)
{
    ratioSixlode(state, data().madeUpSixlode, set);
}
BENCHMARK_CAPTURE(BM_Ratio_IntV6W_SixlodeMadeUp, uniform, kUniform)->Iterations(20);
BENCHMARK_CAPTURE(BM_Ratio_IntV6W_SixlodeMadeUp, spread, kSpread)->Iterations(20);

// libmaxminddb on the mmdb for both families (geo-whois-asn-country.mmdb),
// named by TARNWELL_BENCH_MMDB: scripts/bench.sh fetches the pinned file
// (bench/pinned_downloads.py) and sets it.
const bench::MaxMindReader &maxMind()
{
    static const bench::MaxMindReader m(std::getenv("TARNWELL_BENCH_MMDB"));
    return m;
}

// A million IPv6 addresses spread over the ranges of the shipped country list
// (the source of both files, so each reader answers nearly all of them), as
// each side takes them: the engine's numbers, and libmaxminddb's socket
// addresses.
struct ListAddresses {
    std::vector<Ipv6Address> v6;
    std::vector<sockaddr_in6> sockets;

    ListAddresses()
        : v6(bench::spreadOverList(TARNWELL_RANGE_LISTS_DIR "/geo-whois-asn-country-ipv6.csv", bench::kSpreadSeed + 8))
    {
        for (const Ipv6Address &address : v6)
            sockets.push_back(bench::socketOf(address));
    }
};

// The wide IPv6 lookup through the real Sixlode.db against libmaxminddb's
// lookup and country string on the mmdb of the same list, over the same
// addresses: the ratio is of the lookup to libmaxminddb.
void BM_Ratio_IntV6W_ToLibmaxminddb(benchmark::State &state)
{
    const bench::MaxMindReader &mm = maxMind();
    if (!mm.problem().empty()) {
        state.SkipWithError(
            (mm.problem() + "; scripts/bench.sh fetches the mmdb and sets TARNWELL_BENCH_MMDB").c_str());
        return;
    }
    static const ListAddresses addresses;
    if (addresses.v6.size() != kAddresses) {
        state.SkipWithError("no addresses: the unpacked country list is missing from the build");
        return;
    }
    // A side that answered few of these addresses would be timed on a run of
    // misses; say how many of a sample each answers with a country.
    constexpr std::size_t kSample = 10'000;
    data().loadOnly(DB_SIXLODE);
    WideBuffers out;
    std::size_t mmdbAnswered = 0, engineAnswered = 0;
    for (std::size_t i = 0; i < kSample; ++i) {
        mmdbAnswered += !mm.country(addresses.sockets[i]).empty();
        engineAnswered += LookupAddressIntV6W(addresses.v6[i], &out.record) == 2 && out.country[0] != 0;
    }
    state.counters["mmdb_answered"] = static_cast<double>(mmdbAnswered) / kSample;
    state.counters["engine_answered"] = static_cast<double>(engineAnswered) / kSample;
    ratio(
        state, DB_SIXLODE, [&](std::size_t i) { return mm.country(addresses.sockets[i]); },
        [&](std::size_t i) { return LookupAddressIntV6W(addresses.v6[i], &out.record); });
}
BENCHMARK(BM_Ratio_IntV6W_ToLibmaxminddb)->Iterations(20);

// The wide IPv4 lookup through qqwry.db against libmaxminddb's lookup and
// country text on dbconvert --mmdb's export of that same file, over the same
// spread addresses, one thread: the ratio is of the lookup to libmaxminddb.
void BM_Ratio_IntV4W_ToExportedMmdb(benchmark::State &state)
{
    static const bench::MaxMindReader mm(data().exportMmdb.c_str(), bench::MaxMindReader::kExportCountry);
    if (!mm.problem().empty()) {
        state.SkipWithError(mm.problem().c_str());
        return;
    }
    const auto &a = data().db(kSpread);
    static const std::vector<sockaddr_in> sockets = [&a] {
        std::vector<sockaddr_in> all;
        for (const uint32_t ip : a)
            all.push_back(bench::socketOf(ip));
        return all;
    }();
    WideBuffers out;
    ratio(
        state, DB_QQWRY_DB, [&](std::size_t i) { return mm.country(sockets[i]); },
        [&](std::size_t i) { return LookupAddressIntV4W(a[i], &out.record); });
}
BENCHMARK(BM_Ratio_IntV4W_ToExportedMmdb)->Iterations(20);

// QQWry.dat, QQWry.db and Sixlode.db read from disk, checked and indexed,
// again and again in one process (the first reload of a fresh process is
// first_reload's).
void BM_ReloadAllThree(benchmark::State &state)
{
    const Data &d = data();
    for (auto _ : state) {
        uint32_t loaded = ReloadDatabaseWithPathA(DB_QQWRY_DAT, d.qqwryDat.c_str());
        loaded |= ReloadDatabaseWithPathA(DB_QQWRY_DB, d.qqwryDb.c_str());
        loaded |= ReloadDatabaseWithPathA(DB_SIXLODE, d.sixlode.path.c_str());
        if (loaded != (DB_QQWRY_DAT | DB_QQWRY_DB | DB_SIXLODE))
            state.SkipWithError("a database did not load");
    }
}
BENCHMARK(BM_ReloadAllThree)->Unit(benchmark::kMillisecond);

}  // namespace
