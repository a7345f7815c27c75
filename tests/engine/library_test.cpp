// The shared library as users meet it: its export table, and its attach step
// loading the databases of its own directory.
#include "../fixtures/ipdb_writer.h"
#include "export_names.h"
#include "test_support.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <set>

using namespace testing_support;

namespace {

TEST(Library, ExportsExactlyTheListedNames)
{
    const std::string command = "nm -D --defined-only " TARNWELL_LIBRARY_PATH;
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char type, name[256];
    unsigned long long address;
    while (std::fscanf(pipe, "%llx %c %255s", &address, &type, name) == 3)
        names.insert(name);
    ASSERT_EQ(pclose(pipe), 0);
    const std::set<std::string> expected = {TARNWELL_EXPORT_NAMES};
    EXPECT_EQ(expected.size(), 26u) << "the public header's 26 functions";
    EXPECT_EQ(names, expected);
}

// A copy of the library in a directory of its own, beside a database whose
// name differs in case from the one the engine asks for.
TEST(Library, AttachLoadsTheDatabasesBesideTheLibrary)
{
    TempDir dir;
    const auto library = dir.path() / "libTarnwell.so";
    std::filesystem::copy_file(TARNWELL_LIBRARY_PATH, library);
    dir.write("qqwry.db", fixtures::makeIpdb({{0, "全部", "everything"}, {1, "b", ""}, {2, "c", ""}}));

    void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    const auto count = reinterpret_cast<uint64_t (*)(int32_t)>(dlsym(handle, "GetRecordCount"));
    const auto reload = reinterpret_cast<uint32_t (*)(void)>(dlsym(handle, "ReloadDatabase"));
    const auto getAddressA = reinterpret_cast<AddressRecordA *(*)(const char *)>(dlsym(handle, "GetAddressA"));
    const auto lookupV6W =
        reinterpret_cast<int32_t (*)(Ipv6Address, AddressRecordW *)>(dlsym(handle, "LookupAddressIntV6W"));
    ASSERT_TRUE(count && reload && getAddressA && lookupV6W);

    EXPECT_EQ(count(DB_QQWRY_DB), 3u) << "attach must have loaded QQWry.db";
    EXPECT_STREQ(getAddressA("0.0.0.0")->local, "everything");
    WideResult r;
    EXPECT_EQ(lookupV6W(ipv6(1), &r.record), 2);
    EXPECT_EQ(r.countryText(), "未知数据") << "the library's own string table";
    EXPECT_EQ(reload(), uint32_t{DB_QQWRY_DB});
    EXPECT_EQ(dlsym(handle, "lstrcntA"), dlsym(handle, "lstrcnt"));
    EXPECT_EQ(dlclose(handle), 0);
}

}  // namespace
