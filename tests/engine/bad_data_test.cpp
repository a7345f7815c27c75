// Every broken database of the bad-data set, written into its own folder
// under its defect's name, loaded into the slots of its format and searched
// across the whole address range: it must load or be refused as expected, and
// no lookup may crash, hang or fail to answer.
#include "../fixtures/bad_databases.h"
#include "engine_fixture.h"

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

}  // namespace
