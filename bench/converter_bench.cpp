// The whole converter on the real QQWry.dat: dump, re-encoding and IPDB
// writing, through the real file system in a scratch directory, as a user runs it.
#include "stages.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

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

}  // namespace
