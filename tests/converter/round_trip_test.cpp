// The converter end to end on the real QQWry.dat: the first and the last
// address of every one of its ranges must answer the same texts through the
// converted QQWry.db as through QQWry.dat itself.
#include "qqwry.h"
#include "stages.h"
#include "tarnwell.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ConverterRoundTrip : public testing::Test {
protected:
    void SetUp() override
    {
        work_ = fs::temp_directory_path() / ("tarnwell-round-trip-" + std::to_string(::getpid()));
        fs::remove_all(work_);
        fs::create_directories(work_);
        fs::copy_file(fs::path(TARNWELL_DATA_DIR) / "qqwry.dat", work_ / "qqwry.dat");
    }
    void TearDown() override { fs::remove_all(work_); }

    // Runs the converter with the work directory as its current directory.
    bool convert()
    {
        const fs::path previous = fs::current_path();
        fs::current_path(work_);
        std::ostringstream out, err;
        tarnwell::Console console{out, err};
        const auto files = tarnwell::MakePosixFileSystem();
        const bool done = tarnwell::convertDatToDb(*files, console);
        fs::current_path(previous);
        return done;
    }

    fs::path work_;
};

std::u16string answer(uint32_t ip)
{
    tw_wchar_t country[TARNWELL_TEXT_CAPACITY] = {}, local[TARNWELL_TEXT_CAPACITY] = {};
    AddressRecordW record{country, local};
    LookupAddressIntV4W(ip, &record);
    return std::u16string(country) + u'\t' + local;
}

TEST_F(ConverterRoundTrip, EveryRangeAnswersAlikeThroughBothDatabases)
{
    ASSERT_TRUE(convert());
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(work_))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"out-qqwry.txt", "qqwry.dat", "qqwry.db"})) << "temporaries left behind";

    std::ifstream in(work_ / "qqwry.dat", std::ios::binary);
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    tarnwell::QQWryIndex index;
    ASSERT_EQ(tarnwell::ReadQQWryIndex(image, index), tarnwell::LoadCheck::kPassed);
    std::vector<uint32_t> probes;  // first and last address of every range
    for (uint32_t i = 0; i < index.count; ++i) {
        probes.push_back(tarnwell::QQWryEntryAt(image, index, i).start);
        probes.push_back(i + 1 < index.count ? tarnwell::QQWryEntryAt(image, index, i + 1).start - 1 : 0xFFFFFFFFu);
    }

    const std::string dat = (work_ / "qqwry.dat").string(), db = (work_ / "qqwry.db").string();
    const std::string absent = (work_ / "absent").string();
    ASSERT_EQ(ReloadDatabaseWithPathA(DB_QQWRY_DAT, dat.c_str()), uint32_t{DB_QQWRY_DAT});
    // Answers are interned: a million copies of the texts would cost far more.
    std::unordered_map<std::u16string, uint32_t> ids;
    std::vector<const std::u16string *> texts;
    std::vector<uint32_t> expected;
    for (uint32_t ip : probes) {
        const auto [it, added] = ids.try_emplace(answer(ip), static_cast<uint32_t>(texts.size()));
        if (added)
            texts.push_back(&it->first);
        expected.push_back(it->second);
    }
    ASSERT_GT(texts.size(), 1u);

    // Only the converted file answers from here on.
    ASSERT_EQ(ReloadDatabaseWithPathA(DB_QQWRY_DB, db.c_str()), uint32_t{DB_QQWRY_DB});
    ASSERT_EQ(ReloadDatabaseWithPathA(DB_QQWRY_DAT, absent.c_str()), 0u);
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < probes.size(); ++i) {
        if (answer(probes[i]) == *texts[expected[i]])
            continue;
        if (++mismatches <= 5)
            ADD_FAILURE() << "address " << std::hex << probes[i] << " answers differently";
    }
    EXPECT_EQ(mismatches, 0u) << "of " << probes.size() << " addresses";
    ReloadDatabaseWithPathA(DB_QQWRY_DB, absent.c_str());
}

}  // namespace
