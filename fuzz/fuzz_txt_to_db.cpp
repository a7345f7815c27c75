// Any range list through the converter's last stage, in memory. Whatever it
// writes must be a database the engine accepts and can search.
#include "fuzz_support.h"
#include "ipdb.h"
#include "stages.h"

#include "../tests/converter/fake_file_system.h"

#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    converter_test::FakeFileSystem files;
    files.files["out-qqwry.txt"] = std::string(reinterpret_cast<const char *>(data), size);
    files.files["verqqwry.txt"] = "fuzz";
    std::ostringstream out, err;
    tarnwell::Console console{out, err};
    tarnwell::StagedFiles staged(files);
    tarnwell::FileError error;
    if (!tarnwell::convertTxtToDb(staged, console) || !staged.commit(error))
        return 0;
    const std::string &db = files.files.at("qqwry.db");
    std::vector<uint8_t> image(db.begin(), db.end());
    image.resize(image.size() + tarnwell::kIpdbPadding);
    if (tarnwell::CheckIpdbImage(image) != tarnwell::LoadCheck::kPassed)
        std::abort();  // the converter wrote a file the engine refuses
    auto tables = tarnwell::BuildLodeTablesV4(image);
    fuzzing::Result result;
    for (uint64_t address : fuzzing::addresses(data, size))
        tarnwell::LookupLodeV4(static_cast<uint32_t>(address), &result.record, image, tables);
    return 0;
}
