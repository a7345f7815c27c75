// The first reload of the three files in a fresh process, and the memory the
// engine holds beyond their images: once they are loaded, and once every
// range of each has been looked up, so that every answer has been decoded.
//
//   first_reload DIR   loads QQWry.dat, QQWry.db and Sixlode.db of DIR
//
// It calls the shared library through its C interface alone, so that the same
// program measures any build of it (LD_LIBRARY_PATH chooses which).
#include "bench_data.h"
#include "image_reader.h"
#include "ipdb.h"
#include "qqwry.h"
#include "tarnwell.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

double residentMiB()
{
    return bench::residentBytes() / (1 << 20);
}

void lookUpAll(const std::vector<uint32_t> &starts)
{
    tw_wchar_t country[TARNWELL_TEXT_CAPACITY], local[TARNWELL_TEXT_CAPACITY];
    AddressRecordW record{country, local};
    for (uint32_t start : starts)
        LookupAddressIntV4W(start, &record);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: first_reload DIR\n");
        return 2;
    }
    const fs::path dir = argv[1];
    const std::string dat = (dir / "QQWry.dat").string(), db = (dir / "QQWry.db").string(),
                      six = (dir / "Sixlode.db").string();
    const double before = residentMiB();

    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    uint32_t loaded = ReloadDatabaseWithPathA(DB_QQWRY_DAT, dat.c_str());
    loaded |= ReloadDatabaseWithPathA(DB_QQWRY_DB, db.c_str());
    loaded |= ReloadDatabaseWithPathA(DB_SIXLODE, six.c_str());
    const auto t1 = Clock::now();
    if (loaded != (DB_QQWRY_DAT | DB_QQWRY_DB | DB_SIXLODE)) {
        std::fprintf(stderr, "loaded %X of %s\n", loaded, dir.c_str());
        return 1;
    }
    const double afterLoad = residentMiB();
    const double images = static_cast<double>(fs::file_size(dat) + fs::file_size(db) + fs::file_size(six)) / (1 << 20);

    // Every answer of each file. QQWry.db answers IPv4 while it is loaded; a
    // reload of it that fails leaves its image and tables where they were and
    // lets QQWry.dat answer.
    const auto datStarts = bench::qqwryDatStarts(bench::readFile(dat));
    const auto dbStarts = bench::ipdbStarts(bench::readFile(db));
    const auto sixStarts = bench::ipdbStarts<uint64_t>(bench::readFile(six));
    const double withInputs = residentMiB();
    lookUpAll(dbStarts);
    ReloadDatabaseWithPathA(DB_QQWRY_DB, "/nonexistent/QQWry.db");
    lookUpAll(datStarts);
    {
        tw_wchar_t country[TARNWELL_TEXT_CAPACITY], local[TARNWELL_TEXT_CAPACITY];
        AddressRecordW record{country, local};
        for (uint64_t prefix : sixStarts)
            LookupAddressIntV6W({0, prefix}, &record);
    }
    const double afterAll = residentMiB() - (withInputs - afterLoad);

    std::printf("first_reload_ms %.2f\n", std::chrono::duration<double, std::milli>(t1 - t0).count());
    std::printf("images_mib %.1f\n", images);
    std::printf("beyond_images_after_load_mib %.1f (%.2f x images)\n", afterLoad - before - images,
                (afterLoad - before - images) / images);
    std::printf("beyond_images_every_answer_mib %.1f (%.2f x images)\n", afterAll - before - images,
                (afterAll - before - images) / images);
    return 0;
}
