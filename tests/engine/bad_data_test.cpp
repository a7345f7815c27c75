// Every broken database of the bad-data set, written into its own folder
// under its defect's name, loaded into the slots of its format and searched
// across the whole address range: it must load or be refused as expected, and
// no lookup may crash, hang or fail to answer.
#include "../fixtures/bad_databases.h"
#include "engine_fixture.h"

#include <map>
#include <set>

using namespace testing_support;

namespace {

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
        EXPECT_EQ(loaded, bad.loads ? bad.slots : 0u);

        WideResult r;
        for (uint64_t a = 0; a <= 0xFFFFFFFF; a += 0x00100001) {
            ASSERT_EQ(LookupAddressIntV4W(static_cast<uint32_t>(a), &r.record), 2);
            ASSERT_EQ(LookupAddressIntV6W(ipv6(a << 32 | a), &r.record), 2);
        }
        ASSERT_EQ(LookupAddressIntV4W(0xFFFFFFFF, &r.record), 2);
        ASSERT_EQ(LookupAddressIntV6W(ipv6(~uint64_t{0}), &r.record), 2);
    }
}

// A refused file is refused by the check its defect breaks, and says so.
TEST_F(BadData, EveryRefusalNamesTheDefect)
{
    using tarnwell::LoadRefusal;
    const std::map<std::string, LoadRefusal> expected{
        {"ipdb-truncated-header", LoadRefusal::TooShort},
        {"ipdb-magic-lower-case", LoadRefusal::BadMagic},
        {"ipdb-version-256", LoadRefusal::UnknownVersion},
        {"ipdb-offset-width-0", LoadRefusal::BadWidths},
        {"ipdb-offset-width-9", LoadRefusal::BadWidths},
        {"ipdb-key-width-255", LoadRefusal::BadWidths},
        {"ipdb-record-count-past-end", LoadRefusal::IndexOutsideFile},
        {"ipdb-record-count-wraps", LoadRefusal::IndexOutsideFile},
        {"ipdb-index-past-end", LoadRefusal::IndexOutsideFile},
        {"ipdb-index-offset-huge", LoadRefusal::IndexOutsideFile},
        {"ipdb-index-cut-short", LoadRefusal::IndexOutsideFile},
        {"qqwry-shorter-than-header", LoadRefusal::TooShort},
        {"qqwry-last-entry-before-first", LoadRefusal::IndexReversed},
        {"qqwry-last-entry-past-end", LoadRefusal::IndexOutsideFile},
        {"qqwry-first-entry-huge", LoadRefusal::IndexOutsideFile},
        {"qqwry-index-cut-short", LoadRefusal::IndexOutsideFile},
        {"dbf-shorter-than-header", LoadRefusal::TooShort},
        {"dbf-negative-record-count", LoadRefusal::BadLengths},
        {"dbf-header-length-0x8000", LoadRefusal::BadLengths},
        {"dbf-descriptors-past-end", LoadRefusal::IndexOutsideFile},
        {"dbf-record-length-0", LoadRefusal::BadLengths},
        {"dbf-record-length-4097", LoadRefusal::BadLengths},
        {"dbf-field-beyond-record", LoadRefusal::BadLengths},
    };
    std::size_t refused = 0;
    for (const auto &bad : fixtures::badDatabases()) {
        SCOPED_TRACE(bad.name);
        const auto folder = dir.path() / bad.name;
        std::filesystem::create_directories(folder);
        const std::string path = (folder / "database").string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bad.bytes.data()), bad.bytes.size());
        ReloadDatabaseWithPathA(bad.slots, path.c_str());
        const auto reason = expected.find(bad.name);
        refused += !bad.loads;
        for (int slot = 0; slot < tarnwell::kSlotCount; ++slot) {
            if (!(bad.slots & tarnwell::slotMask[slot]))
                continue;
            const LoadRefusal got = tarnwell::engine().slotRefusal[slot];
            if (bad.loads)
                EXPECT_EQ(got, LoadRefusal::None);
            else if (reason == expected.end())
                ADD_FAILURE() << "no expected reason";
            else
                EXPECT_EQ(static_cast<int>(got), static_cast<int>(reason->second));
        }
    }
    EXPECT_EQ(refused, expected.size());

    const std::string missing = (dir.path() / "no-such-file").string();
    ReloadDatabaseWithPathA(DB_QQWRY_DB, missing.c_str());
    EXPECT_EQ(tarnwell::engine().slotRefusal[tarnwell::kSlotQQWryDb], LoadRefusal::Unreadable);
}

}  // namespace
