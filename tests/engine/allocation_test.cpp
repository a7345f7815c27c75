// A lookup allocates nothing: every operator new of this test program is
// counted, and lookups of every form must leave the count where it was.
#include "../fixtures/dbf_writer.h"
#include "../fixtures/ipdb_writer.h"
#include "../fixtures/qqwry_writer.h"
#include "engine_fixture.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
}

void *operator new(std::size_t size)
{
    ++allocations;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

using namespace testing_support;

namespace {

class Allocation : public EngineTest {};

TEST_F(Allocation, LookupsAllocateNothing)
{
    load(DB_QQWRY_DB, "QQWry.db", fixtures::makeIpdb({{0, "中", "a"}}));
    load(DB_QQWRY_DAT, "QQWry.dat", fixtures::makeQQWry({{0, "b", "c"}}));
    load(DB_SIXLODE, "Sixlode.db", fixtures::makeIpdb({{0, "d", "e"}}, 8));
    load(DB_MYIP_V4 | DB_MYIP_V6, "MyIP.dbf",
         fixtures::makeDbf(fixtures::kMyIpFields,
                           {{{"001.000.000.000", "001.255.255.255", "0000000000000000", "FFFFFFFFFFFFFFFF", "f", ""}}}));
    WideResult w;
    NarrowResult n;
    const long before = allocations;
    LookupAddressW(TW_TEXT("1.2.3.4"), &w.record);
    LookupAddressW(TW_TEXT("2.2.3.4"), &w.record);
    LookupAddressW(TW_TEXT("::1"), &w.record);
    LookupAddressA("1.2.3.4", &n.record);
    LookupAddressA("2001:db8::1", &n.record);
    GetAddressIntV4A(7);
    GetAddressIntV6W(ipv6(9));
    EXPECT_EQ(allocations - before, 0);
    ReloadDatabaseWithPathA(DB_QQWRY_DB, "/nonexistent");
    const long beforeDat = allocations;
    LookupAddressW(TW_TEXT("9.9.9.9"), &w.record);
    EXPECT_EQ(allocations - beforeDat, 0);
}

}  // namespace
