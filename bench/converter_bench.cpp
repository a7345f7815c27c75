// The whole converter on the real QQWry.dat: dump, re-encoding and IPDB
// writing, through the real file system in a scratch directory, as a user runs
// it; Sixlode.db from the two shipped IPv6 range lists in full, alone and
// with everything the main job adds (the fill list, the operators' names from
// the AS ranges and QQWry.dat, the special-purpose blocks); and a list of a
// million ranges that all overlap, nested or at random.
#include "list_stages.h"
#include "stages.h"

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A scratch directory holding copies of `inputs`, made the current directory
// (the converter works on files of the current directory) for its lifetime.
class WorkFolder {
public:
    WorkFolder(const char *name, const fs::path &from, std::initializer_list<const char *> inputs)
        : path_(fs::temp_directory_path() / (name + std::to_string(::getpid()))), previous_(fs::current_path())
    {
        fs::remove_all(path_);
        fs::create_directories(path_);
        for (const char *input : inputs)
            fs::copy_file(from / input, path_ / input);
        fs::current_path(path_);
    }
    ~WorkFolder()
    {
        fs::current_path(previous_);
        fs::remove_all(path_);
    }
    std::uintmax_t sizeOf(const char *file) const { return fs::file_size(path_ / file); }

private:
    fs::path path_;
    fs::path previous_;
};

void BM_ConvertQQWryDat(benchmark::State &state)
{
    const WorkFolder work("tarnwell-bench-", TARNWELL_DATA_DIR, {"qqwry.dat"});
    const auto files = tarnwell::MakePosixFileSystem();
    for (auto _ : state) {
        std::ostringstream out, err;
        tarnwell::Console console{out, err};
        if (!tarnwell::convertDatToDb(*files, console)) {
            state.SkipWithError(err.str().c_str());
            break;
        }
    }
    state.counters["db_bytes"] = static_cast<double>(work.sizeOf("qqwry.db"));
}
BENCHMARK(BM_ConvertQQWryDat)->Unit(benchmark::kMillisecond)->Iterations(5);

// The list conversion as dbconvert runs it, in the current work folder; the
// size of its output is reported beside the time.
void ConvertLists(benchmark::State &state, const WorkFolder &work, const tarnwell::ListConversion &job)
{
    const auto files = tarnwell::MakePosixFileSystem();
    for (auto _ : state) {
        std::ostringstream out, err;
        tarnwell::Console console{out, err};
        if (!tarnwell::convertListsToDb(*files, console, job)) {
            state.SkipWithError(err.str().c_str());
            return;
        }
    }
    state.counters["db_bytes"] = static_cast<double>(work.sizeOf(job.output.c_str()));
}

// Reading both lists, joining them, and writing Sixlode.db; the lists are
// read from the build folder's unpacked copies.
void BM_BuildSixlodeFromLists(benchmark::State &state)
{
    const WorkFolder work("tarnwell-bench-lists-", TARNWELL_RANGE_LISTS_DIR,
                          {"geo-whois-asn-country-ipv6.csv", "asn-ipv6.csv"});
    ConvertLists(state, work, {"geo-whois-asn-country-ipv6.csv", "asn-ipv6.csv", "Sixlode.db", "bench"});
}
BENCHMARK(BM_BuildSixlodeFromLists)->Unit(benchmark::kMillisecond)->Iterations(5);

// Sixlode.db as scripts/build-sixlode.sh makes it.
void BM_BuildSixlodeAsShipped(benchmark::State &state)
{
    const WorkFolder work("tarnwell-bench-shipped-", TARNWELL_RANGE_LISTS_DIR,
                          {"geo-whois-asn-country-ipv6.csv", "asn-ipv6.csv", "asn-ipv4.csv", "asn-country-ipv6.csv"});
    ConvertLists(state, work,
                 {.countryList = "geo-whois-asn-country-ipv6.csv",
                  .localList = "asn-ipv6.csv",
                  .output = "Sixlode.db",
                  .edition = "bench",
                  .fillList = "asn-country-ipv6.csv",
                  .operatorsList = "asn-ipv4.csv",
                  .qqwry = TARNWELL_DATA_DIR "/qqwry.dat",
                  .specialBlocks = true});
}
BENCHMARK(BM_BuildSixlodeAsShipped)->Unit(benchmark::kMillisecond)->Iterations(5);

std::string dotted(uint32_t address)
{
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

// A country list of a million IPv4 ranges that all overlap others: nested
// (each inside the one before it), or of random starts and lengths up to
// 2^20 addresses within 16.0.0.0/4, so that every range meets several
// others. The settling of overlaps decides the time; the list is read, its
// overlaps settled and QQWry.db written, as dbconvert runs it.
void BM_SettleOverlappingRanges(benchmark::State &state)
{
    constexpr uint32_t kRanges = 1000000;
    const bool nested = state.range(0) == 0;
    const WorkFolder work("tarnwell-bench-overlaps-", ".", {});
    {
        static const char *const codes[] = {"JP", "US", "DE", "CN", "KR", "FR", "GB", "NL"};
        std::mt19937 random(19);
        std::ofstream list("overlaps.csv", std::ios::binary);
        for (uint32_t i = 0; i < kRanges; ++i) {
            uint32_t start, end;
            if (nested) {
                start = 0x10000000 + i;
                end = 0x1FFFFFFF - i;
            } else {
                start = 0x10000000 + static_cast<uint32_t>(random() % 0x0FF00000);
                end = start + static_cast<uint32_t>(random() % 0x100000);
            }
            list << dotted(start) << ',' << dotted(end) << ',' << codes[i % 8] << '\n';
        }
    }
    ConvertLists(state, work, {"overlaps.csv", "", "QQWry.db", "bench"});
}
BENCHMARK(BM_SettleOverlappingRanges)->ArgName("random")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
