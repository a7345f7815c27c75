// The engine's typed face: what each lookup says it found and where, in both
// encodings, and the catalogue of a folder with a loaded, a refused and an
// absent file.
#include "../fixtures/dbf_writer.h"
#include "../fixtures/ipdb_writer.h"
#include "../fixtures/qqwry_writer.h"
#include "engine_fixture.h"
#include "tarnwell_engine.h"

#include <string>
#include <vector>

using namespace testing_support;
using tarnwell::IpAddress;
using tarnwell::LookupStatus;

namespace {

// Adds nothing to EngineTest. It exists because TEST_F takes the suite's name from the fixture
// class.
class TypedLookup : public EngineTest {};

// Copies unit by unit into the string type that utf8 takes, whose character type need not be
// char16_t; only utf8 converts. That conversion stops at the first zero unit, so a comparison
// through this helper would not notice text after one.
std::string utf8Of(const std::u16string &text)
{
    return utf8(tarnwell::WideString(text.begin(), text.end()));
}

// IPv4 ranges from 1.0.0.0 and IPv6 ranges from 1::/64: an address below
// them is one the loaded database has no range for.
std::vector<uint8_t> qqwryDb()
{
    return fixtures::makeIpdb({{ipv4(1, 0, 0, 0), "澳大利亚", "db"},
                               {ipv4(2, 0, 0, 0), "未知数据", ""},
                               {ipv4(3, 0, 0, 0), "", "地区"},
                               {ipv4(4, 0, 0, 0), "澳大利亚", "db"},
                               {ipv4(255, 255, 255, 0), "纯真网络", "db版"}});
}

std::vector<uint8_t> qqwryDat()
{
    return fixtures::makeQQWry({{ipv4(1, 0, 0, 0), gb18030("澳大利亚"), "dat"},
                                {ipv4(255, 255, 255, 0), gb18030("纯真网络"), gb18030("dat版")}});
}

// A character beyond the BMP, as UTF-16 carries it in a surrogate pair.
std::vector<uint8_t> sixlodeDb()
{
    // With 8-byte keys a start is the upper half of the address: 0x0001000000000000 is 1::, and
    // the lower half plays no part in choosing the range.
    return fixtures::makeIpdb({{0x0001000000000000, "六", "𠀀 v6"}, {0xFFFFFFFFFFFF0000, "Kv", "v6版"}}, 8);
}

std::vector<uint8_t> myIpDbf()
{
    // One row fills only the IPv4 bounds and the other only the IPv6 bounds, so each family's slot
    // gets a single record out of the two rows. The IPv6 bounds are upper halves in hex; equal
    // start and end still cover a whole /64, which is how 2400::9 matches.
    return fixtures::makeDbf(fixtures::kMyIpFields,
                             {{{"008.008.008.000", "008.008.008.255", "", "", gb18030("我的"), "v4"}},
                              {{"", "", "2400000000000000", "2400000000000000", gb18030("我的"), "v6"}}});
}

}  // namespace

// Found, not found and no database for each family, through each database
// that can answer it, and the ranges that name nothing; the UTF-8 texts are the UTF-16 ones converted, and the
// C lookup gives the same texts, or leaves the record as it was on a miss.
TEST_F(TypedLookup, SaysWhatItFoundAndWhereInBothEncodings)
{
    struct Case {
        const char *what;
        uint32_t loaded;  // which of the fixtures are loaded
        IpAddress address;
        LookupStatus status;
        // The database that was asked, set on a miss too; it is 0 only in the cases that expect
        // kNoDatabase.
        uint32_t database;
        const char *country;
        const char *local;
    };
    const IpAddress mapped = IpAddress::V6(0, 0x0000FFFF00000000 | ipv4(1, 2, 3, 4));
    const Case cases[] = {
        {"QQWry.db holds it", DB_QQWRY_DB, IpAddress::V4(ipv4(1, 2, 3, 4)), LookupStatus::kFound, DB_QQWRY_DB,
         "澳大利亚", "db"},
        {"below QQWry.db's first range", DB_QQWRY_DB, IpAddress::V4(ipv4(0, 0, 0, 5)), LookupStatus::kNotFound,
         DB_QQWRY_DB, "", ""},
        {"a stretch no list named", DB_QQWRY_DB, IpAddress::V4(ipv4(2, 0, 0, 1)), LookupStatus::kNotFound, DB_QQWRY_DB,
         "未知数据", ""},
        {"a range without a country", DB_QQWRY_DB, IpAddress::V4(ipv4(3, 0, 0, 1)), LookupStatus::kNotFound,
         DB_QQWRY_DB, "", "地区"},
        {"QQWry.dat holds it", DB_QQWRY_DAT, IpAddress::V4(ipv4(1, 2, 3, 4)), LookupStatus::kFound, DB_QQWRY_DAT,
         "澳大利亚", "dat"},
        {"below QQWry.dat's first range", DB_QQWRY_DAT, IpAddress::V4(ipv4(0, 0, 0, 5)), LookupStatus::kNotFound,
         DB_QQWRY_DAT, "", ""},
        {"QQWry.db before QQWry.dat", DB_QQWRY_DB | DB_QQWRY_DAT, IpAddress::V4(ipv4(1, 2, 3, 4)), LookupStatus::kFound,
         DB_QQWRY_DB, "澳大利亚", "db"},
        {"a user's IPv4 range first", DB_QQWRY_DB | DB_MYIP_V4, IpAddress::V4(ipv4(8, 8, 8, 8)), LookupStatus::kFound,
         DB_MYIP_V4, "我的", "v4"},
        {"outside the user's ranges", DB_QQWRY_DB | DB_MYIP_V4, IpAddress::V4(ipv4(9, 9, 9, 9)), LookupStatus::kFound,
         DB_QQWRY_DB, "澳大利亚", "db"},
        {"the user's ranges alone", DB_MYIP_V4, IpAddress::V4(ipv4(9, 9, 9, 9)), LookupStatus::kNoDatabase, 0,
         "未知数据", ""},
        {"no IPv4 database", DB_SIXLODE, IpAddress::V4(ipv4(1, 2, 3, 4)), LookupStatus::kNoDatabase, 0, "未知数据", ""},
        {"IPv6 carrying IPv4 answers as IPv4", DB_QQWRY_DB | DB_SIXLODE, mapped, LookupStatus::kFound, DB_QQWRY_DB,
         "澳大利亚", "db"},
        {"Sixlode.db holds it", DB_SIXLODE, IpAddress::V6(0x0001000200030004, 5), LookupStatus::kFound, DB_SIXLODE,
         "六", "𠀀 v6"},
        {"below Sixlode.db's first range", DB_SIXLODE, IpAddress::V6(0, 1), LookupStatus::kNotFound, DB_SIXLODE, "",
         ""},
        {"a user's IPv6 range first", DB_SIXLODE | DB_MYIP_V6, IpAddress::V6(0x2400000000000000, 9),
         LookupStatus::kFound, DB_MYIP_V6, "我的", "v6"},
        {"no IPv6 database", DB_QQWRY_DB, IpAddress::V6(0x0001000200030004, 5), LookupStatus::kNoDatabase, 0,
         "未知数据", ""},
    };
    struct File {
        // May hold two bits, as MyIP.dbf serves both families from one file.
        uint32_t slots;
        const char *name;
        std::vector<uint8_t> bytes;
    };
    const File files[] = {{DB_QQWRY_DB, "QQWry.db", qqwryDb()},
                          {DB_QQWRY_DAT, "QQWry.dat", qqwryDat()},
                          {DB_SIXLODE, "Sixlode.db", sixlodeDb()},
                          {DB_MYIP_V4 | DB_MYIP_V6, "MyIP.dbf", myIpDbf()}};
    for (const Case &c : cases) {
        // All cases run inside one test, so files loaded for the previous case would otherwise
        // still answer.
        unloadAll();
        for (const File &file : files) {
            // Cuts the file's slots to those the case wants: with DB_QQWRY_DB | DB_MYIP_V4,
            // MyIP.dbf is loaded for IPv4 only and its IPv6 slot stays empty.
            const uint32_t mask = c.loaded & file.slots;
            if (mask) {
                ASSERT_EQ(load(mask, file.name, file.bytes), mask) << c.what;
            }
        }

        const auto wide = tarnwell::LookupUtf16(c.address);
        const auto narrow = tarnwell::LookupUtf8(c.address);
        EXPECT_EQ(wide.status, c.status) << c.what;
        EXPECT_EQ(wide.database, c.database) << c.what;
        EXPECT_EQ(utf8Of(wide.country), c.country) << c.what;
        EXPECT_EQ(utf8Of(wide.local), c.local) << c.what;
        EXPECT_EQ(narrow.status, c.status) << c.what;
        EXPECT_EQ(narrow.database, c.database) << c.what;
        EXPECT_EQ(narrow.country, c.country) << c.what;
        EXPECT_EQ(narrow.local, c.local) << c.what;

        WideResult record;
        // WideResult starts zeroed, so a buffer left alone would look the same as one given an
        // empty text. These marks tell the two apart.
        record.country[0] = TW_TEXT('x');
        record.local[0] = TW_TEXT('y');
        if (c.address.ipv6())
            LookupAddressIntV6W(Ipv6Address{c.address.low, c.address.high}, &record.record);
        else
            LookupAddressIntV4W(c.address.ipv4(), &record.record);
        const bool untouched = c.status == LookupStatus::kNotFound && !*c.country && !*c.local;
        EXPECT_EQ(record.countryText(), untouched ? "x" : c.country) << c.what;
        EXPECT_EQ(record.localText(), untouched ? "y" : c.local) << c.what;
    }
}

// The text form reads as LookupAddressW does, short IPv4 forms included.
TEST_F(TypedLookup, TextReadsAsTheCLookups)
{
    ASSERT_EQ(load(DB_QQWRY_DB, "QQWry.db", qqwryDb()), uint32_t(DB_QQWRY_DB));
    ASSERT_EQ(load(DB_SIXLODE, "Sixlode.db", sixlodeDb()), uint32_t(DB_SIXLODE));
    for (const char *text : {"1.2.3.4", "16777217", "1.1", "::ffff:1.2.3.4", "1:2:3:4::5", "::1", "255.255.255.254",
                             "not an address", ""}) {
        WideResult record;
        // The return value is 2 for each of these texts, even "not an address", so it does not
        // tell a hit from a miss.
        ASSERT_EQ(LookupAddressW(utf16(text).c_str(), &record.record), 2);
        const auto answer = tarnwell::LookupTextUtf16(utf16(text).c_str());
        EXPECT_EQ(utf8Of(answer.country), record.countryText()) << text;
        EXPECT_EQ(utf8Of(answer.local), record.localText()) << text;
    }
    EXPECT_EQ(tarnwell::LookupTextUtf16(nullptr).status, LookupStatus::kNotFound) << "read as 0.0.0.0";
}

// A folder with QQWry.db loaded, Sixlode.db refused and the others absent;
// MyIP.dbf then loaded without an edition row while QQWry.db answers its
// edition address: each slot's edition is its own.
TEST_F(TypedLookup, CatalogueOfALoadedARefusedAndAnAbsentFile)
{
    std::vector<uint8_t> notIpdb = sixlodeDb();
    // Spoiling the first byte is enough to have the file refused as kNotIpdb.
    notIpdb[0] = 'X';
    ASSERT_EQ(load(DB_QQWRY_DB, "QQWry.db", qqwryDb()), uint32_t(DB_QQWRY_DB));
    ASSERT_EQ(load(DB_SIXLODE, "Sixlode.db", notIpdb), 0u);

    struct Row {
        const char *fileName;
        tarnwell::Family family;
        uint32_t database;
        bool loaded;
        uint64_t recordCount;
        IpAddress editionAddress;
        LookupStatus editionStatus;
        const char *editionCountry;
        const char *editionLocal;
        // kPassed also stands for a file that was never tried, so only together with `loaded` does
        // it tell a loaded file from an absent one.
        tarnwell::LoadCheck refusal;
    };
    using tarnwell::Family;
    using tarnwell::LoadCheck;
    // Rows are compared by index, so the catalogue's order is part of what is tested, and MyIP.dbf
    // appears once per family. An unloaded slot has empty edition texts, unlike an ordinary lookup
    // without a database, which answers 未知数据.
    const Row expected[] = {
        {"MyIP.dbf", Family::V4, DB_MYIP_V4, false, 0, IpAddress::V4(0xFFFFFFFF), LookupStatus::kNoDatabase, "", "",
         LoadCheck::kPassed},
        {"QQWry.dat", Family::V4, DB_QQWRY_DAT, false, 0, IpAddress::V4(0xFFFFFFFE), LookupStatus::kNoDatabase, "", "",
         LoadCheck::kPassed},
        {"Sixlode.db", Family::V6, DB_SIXLODE, false, 0, IpAddress::V6(0xFFFFFFFFFFFFFFFE, 0),
         LookupStatus::kNoDatabase, "", "", LoadCheck::kNotIpdb},
        {"MyIP.dbf", Family::V6, DB_MYIP_V6, false, 0, IpAddress::V6(0xFFFFFFFFFFFFFFFF, 0), LookupStatus::kNoDatabase,
         "", "", LoadCheck::kPassed},
        {"QQWry.db", Family::V4, DB_QQWRY_DB, true, 5, IpAddress::V4(0xFFFFFFFE), LookupStatus::kFound, "纯真网络",
         "db版", LoadCheck::kPassed},
    };
    const auto narrow = tarnwell::CatalogueUtf8();
    const auto wide = tarnwell::CatalogueUtf16();
    // Both sizes must hold before the loop, which indexes the two lists by the table's length.
    ASSERT_EQ(narrow.size(), std::size(expected));
    ASSERT_EQ(wide.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Row &row = expected[i];
        const auto &entry = narrow[i];
        EXPECT_EQ(entry.fileName, row.fileName) << i;
        EXPECT_EQ(entry.family, row.family) << i;
        EXPECT_EQ(entry.database, row.database) << i;
        EXPECT_EQ(entry.loaded, row.loaded) << i;
        EXPECT_EQ(entry.recordCount, row.recordCount) << i;
        EXPECT_EQ(entry.editionAddress, row.editionAddress) << i;
        EXPECT_EQ(entry.edition.status, row.editionStatus) << i;
        EXPECT_EQ(entry.edition.country, row.editionCountry) << i;
        EXPECT_EQ(entry.edition.local, row.editionLocal) << i;
        EXPECT_EQ(entry.refusal, row.refusal) << i;
        // The narrow entry has already been checked against the table, so the wide one need only
        // match it once converted.
        EXPECT_EQ(utf8Of(wide[i].fileName), narrow[i].fileName) << i;
        EXPECT_EQ(utf8Of(wide[i].edition.country), narrow[i].edition.country) << i;
        EXPECT_EQ(utf8Of(wide[i].edition.local), narrow[i].edition.local) << i;
        EXPECT_EQ(wide[i].refusal, narrow[i].refusal) << i;
    }

    // MyIP.dbf's edition address lies in QQWry.db's last range, which an
    // ordinary lookup answers with; MyIP.dbf itself has no row there.
    ASSERT_EQ(load(DB_MYIP_V4, "MyIP.dbf", myIpDbf()), uint32_t(DB_MYIP_V4));
    // Relies on MyIP.dbf's IPv4 entry being first, which the next line confirms. `auto` copies the
    // entry instead of referring into the returned list.
    const auto myIp = tarnwell::CatalogueUtf8().front();
    ASSERT_EQ(myIp.database, uint32_t(DB_MYIP_V4));
    EXPECT_TRUE(myIp.loaded);
    EXPECT_EQ(myIp.recordCount, 1u);
    // Once the slot is loaded, a missing edition row is kNotFound under its own database, where
    // the unloaded slot above gave kNoDatabase.
    EXPECT_EQ(myIp.edition.status, LookupStatus::kNotFound);
    EXPECT_EQ(myIp.edition.database, uint32_t(DB_MYIP_V4));
    EXPECT_EQ(myIp.edition.country, "");
    EXPECT_EQ(tarnwell::LookupUtf8(myIp.editionAddress).country, "纯真网络");
}
