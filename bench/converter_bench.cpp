// The whole converter on the real QQWry.dat: dump, re-encoding and IPDB
// writing, through the real file system in a scratch directory, as a user runs
// it; and Sixlode.db from the two shipped IPv6 range lists in full, alone and
// with everything the main job adds (the fill list, the operators' names from
// the AS ranges and QQWry.dat, the special-purpose blocks).
#include "list_stages.h"
#include "stages.h"

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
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
        if (tarnwell::RunConverter(*files, console) != 0) {
            state.SkipWithError(err.str().c_str());
            break;
        }
    }
    state.counters["db_bytes"] = static_cast<double>(work.sizeOf("qqwry.db"));
}
BENCHMARK(BM_ConvertQQWryDat)->Unit(benchmark::kMillisecond)->Iterations(5);

// Reading both lists, joining them, and writing Sixlode.db, as the main job
// runs it; the lists are read from the build folder's unpacked copies.
void BM_BuildSixlodeFromLists(benchmark::State &state)
{
    const WorkFolder work("tarnwell-bench-lists-", TARNWELL_RANGE_LISTS_DIR,
                          {"geo-whois-asn-country-ipv6.csv", "asn-ipv6.csv"});
    const auto files = tarnwell::MakePosixFileSystem();
    for (auto _ : state) {
        std::ostringstream out, err;
        tarnwell::Console console{out, err};
        if (!tarnwell::convertListsToDb(*files, console,
                                        {"geo-whois-asn-country-ipv6.csv", "asn-ipv6.csv", "Sixlode.db", "bench"})) {
            state.SkipWithError(err.str().c_str());
            break;
        }
    }
    state.counters["db_bytes"] = static_cast<double>(work.sizeOf("Sixlode.db"));
}
BENCHMARK(BM_BuildSixlodeFromLists)->Unit(benchmark::kMillisecond)->Iterations(5);

// Sixlode.db as scripts/build-sixlode.sh makes it.
void BM_BuildSixlodeAsShipped(benchmark::State &state)
{
    const WorkFolder work("tarnwell-bench-shipped-", TARNWELL_RANGE_LISTS_DIR,
                          {"geo-whois-asn-country-ipv6.csv", "asn-ipv6.csv", "asn-ipv4.csv", "asn-country-ipv6.csv"});
    const auto files = tarnwell::MakePosixFileSystem();
    for (auto _ : state) {
        std::ostringstream out, err;
        tarnwell::Console console{out, err};
        if (!tarnwell::convertListsToDb(*files, console,
                                        {.countryList = "geo-whois-asn-country-ipv6.csv",
                                         .localList = "asn-ipv6.csv",
                                         .output = "Sixlode.db",
                                         .edition = "bench",
                                         .fillList = "asn-country-ipv6.csv",
                                         .operatorsList = "asn-ipv4.csv",
                                         .qqwry = TARNWELL_DATA_DIR "/qqwry.dat",
                                         .specialBlocks = true})) {
            state.SkipWithError(err.str().c_str());
            break;
        }
    }
    state.counters["db_bytes"] = static_cast<double>(work.sizeOf("Sixlode.db"));
}
BENCHMARK(BM_BuildSixlodeAsShipped)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
