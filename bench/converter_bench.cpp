// The whole converter on the real QQWry.dat: dump, re-encoding and IPDB
// writing, through the real file system in a scratch directory, as a user runs
// it; and Sixlode.db from the two shipped IPv6 range lists in full.
#include "list_stages.h"
#include "stages.h"

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

void BM_ConvertQQWryDat(benchmark::State &state)
{
    const fs::path work = fs::temp_directory_path() / ("tarnwell-bench-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    fs::copy_file(fs::path(TARNWELL_DATA_DIR) / "qqwry.dat", work / "qqwry.dat");
    const fs::path previous = fs::current_path();
    fs::current_path(work);
    const auto files = tarnwell::MakePosixFileSystem();
    for (auto _ : state) {
        std::ostringstream out, err;
        tarnwell::Console console{out, err};
        if (tarnwell::RunConverter(*files, console) != 0) {
            state.SkipWithError(err.str().c_str());
            break;
        }
    }
    state.counters["db_bytes"] = static_cast<double>(fs::file_size(work / "qqwry.db"));
    fs::current_path(previous);
    fs::remove_all(work);
}
BENCHMARK(BM_ConvertQQWryDat)->Unit(benchmark::kMillisecond)->Iterations(5);

// Reading both lists, joining them, and writing Sixlode.db, as the main job
// runs it; the lists are read from the build folder's unpacked copies.
void BM_BuildSixlodeFromLists(benchmark::State &state)
{
    const fs::path work = fs::temp_directory_path() / ("tarnwell-bench-lists-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    for (const char *list : {"geo-whois-asn-country-ipv6.csv", "asn-ipv6.csv"})
        fs::copy_file(fs::path(TARNWELL_RANGE_LISTS_DIR) / list, work / list);
    const fs::path previous = fs::current_path();
    fs::current_path(work);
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
    state.counters["db_bytes"] = static_cast<double>(fs::file_size(work / "Sixlode.db"));
    fs::current_path(previous);
    fs::remove_all(work);
}
BENCHMARK(BM_BuildSixlodeFromLists)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
