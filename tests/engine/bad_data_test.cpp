// Every database of the bad-data set, checked by its format's reader, which
// must answer the reason the set states; then written into its own folder
// under its defect's name, loaded into the slots of its format and searched
// across the whole address range: the slots must take exactly the files whose
// check passes, and no lookup may crash, hang or fail to answer.
#include "../fixtures/bad_databases.h"
#include "engine_fixture.h"
#include "ipdb.h"
#include "qqwry.h"
#include "user_ranges.h"

#include <set>

using namespace testing_support;

namespace {

tarnwell::LoadCheck checkByItsReader(const fixtures::BadDatabase &bad)
{
    switch (bad.slots) {
    case DB_QQWRY_DB | DB_SIXLODE: {
        // The engine's images of IPDB files carry their padding behind the file.
        std::vector<uint8_t> image = bad.bytes;
        image.resize(image.size() + tarnwell::kIpdbPadding, 0);
        return tarnwell::CheckIpdbImage(image);
    }
    case DB_QQWRY_DAT: {
        tarnwell::QQWryIndex index;
        return tarnwell::ReadQQWryIndex(bad.bytes, index);
    }
    default: {
        tarnwell::UserRangeTable table;
        return tarnwell::LoadUserRanges(bad.bytes, table);
    }
    }
}

TEST(LoadChecks, EachFileIsRefusedForItsOwnReason)
{
    for (const auto &bad : fixtures::badDatabases()) {
        const tarnwell::LoadCheck check = checkByItsReader(bad);
        EXPECT_EQ(check, bad.check) << bad.name << ": " << tarnwell::LoadCheckText(check);
    }
}

// Every check is met by some file of the set, and every reason has a text of
// its own, for the converter's message.
TEST(LoadChecks, EveryReasonHasAFileAndItsOwnText)
{
    std::set<tarnwell::LoadCheck> met;
    for (const auto &bad : fixtures::badDatabases())
        met.insert(bad.check);
    std::set<std::string> texts;
    // kFieldBeyondRecord is the last reason.
    for (int c = 0; c <= static_cast<int>(tarnwell::LoadCheck::kFieldBeyondRecord); ++c) {
        const auto check = static_cast<tarnwell::LoadCheck>(c);
        EXPECT_TRUE(met.count(check)) << tarnwell::LoadCheckText(check);
        EXPECT_TRUE(texts.insert(tarnwell::LoadCheckText(check)).second) << c;
    }
}

class BadData : public EngineTest {};

TEST_F(BadData, EveryDefectIsRefusedOrSearchedSafely)
{
    const auto set = fixtures::badDatabases();
    ASSERT_GE(set.size(), 20u);
    std::set<std::string> names;
    for (const auto &bad : set) {
        SCOPED_TRACE(bad.name);
        EXPECT_TRUE(names.insert(bad.name).second) << "names must be unique";
        unloadAll();
        const auto folder = dir.path() / bad.name;
        std::filesystem::create_directories(folder);
        const std::string path = (folder / "database").string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bad.bytes.data()), bad.bytes.size());

        const uint32_t loaded = ReloadDatabaseWithPathA(bad.slots, path.c_str());
        EXPECT_EQ(loaded, bad.loads() ? bad.slots : 0u);

        WideResult r;
        for (uint64_t a = 0; a <= 0xFFFFFFFF; a += 0x00100001) {
            ASSERT_EQ(LookupAddressIntV4W(static_cast<uint32_t>(a), &r.record), 2);
            ASSERT_EQ(LookupAddressIntV6W(ipv6(a << 32 | a), &r.record), 2);
        }
        ASSERT_EQ(LookupAddressIntV4W(0xFFFFFFFF, &r.record), 2);
        ASSERT_EQ(LookupAddressIntV6W(ipv6(~uint64_t{0}), &r.record), 2);
    }
}

// The slots keep what the check said of their latest file, and the embedding
// seam tells it, so that a program can name the refused file and why; a file
// that is not there was refused by no check.
TEST_F(BadData, EachSlotKeepsWhyItsFileWasRefused)
{
    for (const auto &bad : fixtures::badDatabases()) {
        SCOPED_TRACE(bad.name);
        const auto folder = dir.path() / bad.name;
        std::filesystem::create_directories(folder);
        const std::string path = (folder / "database").string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bad.bytes.data()), bad.bytes.size());
        ReloadDatabaseWithPathA(bad.slots, path.c_str());
        for (uint32_t database = 1; database <= DB_ALL; database <<= 1) {
            if (!(bad.slots & database))
                continue;
            const tarnwell::LoadCheck check = tarnwell::DatabaseLoadCheck(database);
            EXPECT_EQ(check, bad.check) << database << ": " << tarnwell::LoadCheckText(check);
        }
    }

    // Refused first, so that a kept reason would show.
    const std::string refused = (dir.path() / "ipdb-key-width-128" / "database").string();
    ReloadDatabaseWithPathA(DB_QQWRY_DB, refused.c_str());
    ASSERT_EQ(tarnwell::DatabaseLoadCheck(DB_QQWRY_DB), tarnwell::LoadCheck::kKeyWidthOutOfRange);
    const std::string missing = (dir.path() / "no-such-file").string();
    EXPECT_EQ(ReloadDatabaseWithPathA(DB_QQWRY_DB, missing.c_str()), 0u);
    EXPECT_EQ(tarnwell::DatabaseLoadCheck(DB_QQWRY_DB), tarnwell::LoadCheck::kPassed);
}

}  // namespace
