// dbconvert --mmdb's failures through the file-system seam, before the
// engine loads anything: the file it names and the output it leaves as it
// was. (The engine reads the real disk, so the runs that reach it, and the
// files the real readers see, are tested in tests/mmdb/.)
#include "mmdb_stage.h"
#include "fake_file_system.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct ExportRun {
    bool done;
    std::string out, err;
};

ExportRun exportFolder(converter_test::FakeFileSystem &fs, const std::string &output = "")
{
    std::ostringstream out, err;
    tarnwell::Console console{out, err};
    const bool done = tarnwell::convertFolderToMmdb(fs, console, {output, 1797724800});
    return {done, out.str(), err.str()};
}

TEST(MmdbExport, RefusesBeforeWritingAndLeavesTheOldFile)
{
    struct Case {
        const char *what;
        const char *unreadable;  // a database there that cannot be read, or null
        std::string output;
        std::string error;
    };
    const Case cases[] = {
        {"a database that cannot be read", "qqwry.db", "", "dbconvert: cannot open qqwry.db: Permission denied\n"},
        {"an output that is an input", nullptr, "qqwry.db", "qqwry.db"},
    };
    for (const Case &c : cases) {
        converter_test::FakeFileSystem fs;
        fs.files["tarnwell.mmdb"] = "old";
        fs.files["qqwry.db"] = "IPDB";
        if (c.unreadable)
            fs.unreadable.insert(c.unreadable);
        else
            fs.files.erase("qqwry.db");
        if (!c.output.empty())
            fs.files[c.output] = "IPDB";
        const auto before = fs.files;
        const ExportRun run = exportFolder(fs, c.output);
        EXPECT_FALSE(run.done) << c.what;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.what << ": " << run.err;
        // Nothing written, nothing left behind.
        EXPECT_EQ(fs.files, before) << c.what;
    }
}

}  // namespace
