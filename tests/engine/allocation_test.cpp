// A lookup allocates nothing: every operator new of this test program is
// counted, and so is every malloc where no sanitizer owns the allocator, and
// lookups of every form must leave the counts where they were.
#include "../fixtures/dbf_writer.h"
#include "../fixtures/ipdb_writer.h"
#include "../fixtures/qqwry_writer.h"
#include "engine_fixture.h"

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <new>
#include <string>

namespace {
std::atomic<long> allocations{0};
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The C library's own allocations, iconv's among them, go through these.
extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);

void *malloc(std::size_t size)
{
    ++allocations;
    return __libc_malloc(size);
}

void *calloc(std::size_t count, std::size_t size)
{
    ++allocations;
    return __libc_calloc(count, size);
}

void *realloc(void *p, std::size_t size)
{
    ++allocations;
    return __libc_realloc(p, size);
}
}
#define TARNWELL_COUNTS_MALLOC 1
#endif

void *operator new(std::size_t size)
{
#ifndef TARNWELL_COUNTS_MALLOC
    ++allocations;
#endif
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

using namespace testing_support;

namespace {

class Allocation : public EngineTest {};

TEST_F(Allocation, LookupsAllocateNothing)
{
    load(DB_QQWRY_DB, "QQWry.db", fixtures::makeIpdb({{0, "中", "a"}}));
    load(DB_QQWRY_DAT, "QQWry.dat", fixtures::makeQQWry({{0, "b", "c"}}));
    load(DB_SIXLODE, "Sixlode.db", fixtures::makeIpdb({{0, "d", "e"}}, 8));
    load(
        DB_MYIP_V4 | DB_MYIP_V6, "MyIP.dbf",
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
    LookupAddressW(TW_TEXT("::ffff:1.2.3.4"), &w.record);
    LookupAddressA("2002:102:304::", &n.record);
    GetAddressIntV6A(ipv6(0x0064FF9B00000000, 0x08080808));
    GetAddressIntV4A(7);
    GetAddressIntV6W(ipv6(9));
    EXPECT_EQ(allocations - before, 0);
    ReloadDatabaseWithPathA(DB_QQWRY_DB, "/nonexistent");
    const long beforeDat = allocations;
    LookupAddressW(TW_TEXT("9.9.9.9"), &w.record);
    EXPECT_EQ(allocations - beforeDat, 0);
}

// A narrow character set that the engine's own codecs do not serve goes
// through the system's converters; only the first conversion on a thread may
// set one up.
TEST_F(Allocation, NarrowLookupsInOtherCodesetsAllocateNothingOnceWarm)
{
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    if (!std::setlocale(LC_CTYPE, "en_US.ISO-8859-1"))
        GTEST_SKIP() << "locale en_US.ISO-8859-1 is not installed";
    load(DB_QQWRY_DB, "QQWry.db", fixtures::makeIpdb({{0, "Zürich", "Café"}}));
    NarrowResult n;
    LookupAddressA("1.2.3.4", &n.record);
    const long before = allocations;
    LookupAddressA("1.2.3.4", &n.record);
    GetAddressIntV4A(5);
    IsIpv6A("2001:db8::1");
    const long used = allocations - before;
    std::setlocale(LC_CTYPE, saved.c_str());
    EXPECT_EQ(used, 0);
    EXPECT_STREQ(n.record.country, "Z\xFCrich");
}

}  // namespace
