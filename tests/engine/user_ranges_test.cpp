#include "user_ranges.h"

#include "../fixtures/dbf_writer.h"
#include "test_support.h"

using namespace testing_support;
using fixtures::DbfField;
using fixtures::DbfRow;
using fixtures::kMyIpFields;
using fixtures::makeDbf;
using tarnwell::GetAddress;
using tarnwell::LoadUserRanges;
using tarnwell::UserRangeTable;

using fixtures::withField;

namespace {

DbfRow v4(const char *start, const char *end, const std::string &country, const std::string &local = "")
{
    return {{start, end, "", "", country, local}};
}

UserRangeTable load(const std::vector<DbfRow> &rows, const std::vector<DbfField> &fields = kMyIpFields)
{
    UserRangeTable table;
    EXPECT_EQ(LoadUserRanges(makeDbf(fields, rows), table), tarnwell::LoadCheck::kPassed);
    return table;
}

std::string countryOf(const UserRangeTable &table, uint32_t ip)
{
    WideResult r;
    return GetAddress(table, ip, &r.record) ? r.countryText() : "(none)";
}

TEST(UserRanges, InnermostRangeWinsInEitherOrder)
{
    const auto outer = v4("001.000.000.000", "001.255.255.255", "outer");
    const auto inner = v4("001.002.000.000", "001.002.255.255", "inner");
    for (const auto &table : {load({outer, inner}), load({inner, outer})}) {
        EXPECT_EQ(countryOf(table, ipv4(1, 2, 3, 4)), "inner");
        EXPECT_EQ(countryOf(table, ipv4(1, 3, 0, 0)), "outer");
        EXPECT_EQ(countryOf(table, ipv4(2, 0, 0, 0)), "(none)");
    }
}

TEST(UserRanges, OverlapKeepsTheEarlierRowAndEqualBoundsTheLater)
{
    const auto a = v4("001.000.000.000", "001.005.000.000", "a");
    const auto b = v4("001.003.000.000", "001.009.000.000", "b");
    EXPECT_EQ(countryOf(load({a, b}), ipv4(1, 4, 0, 0)), "a");
    EXPECT_EQ(countryOf(load({b, a}), ipv4(1, 4, 0, 0)), "b");
    const auto same = v4("001.000.000.000", "001.005.000.000", "same");
    EXPECT_EQ(countryOf(load({a, same}), ipv4(1, 4, 0, 0)), "same");
}

TEST(UserRanges, BoundsAreInclusive)
{
    const auto table = load({v4("010.000.000.001", "010.000.000.009", "x")});
    EXPECT_EQ(countryOf(table, ipv4(10, 0, 0, 1)), "x");
    EXPECT_EQ(countryOf(table, ipv4(10, 0, 0, 9)), "x");
    EXPECT_EQ(countryOf(table, ipv4(10, 0, 0, 10)), "(none)");
    EXPECT_EQ(countryOf(table, ipv4(10, 0, 0, 0)), "(none)");
}

TEST(UserRanges, DeletedRowsAndFamiliesInTheCounts)
{
    DbfRow deleted = v4("001.000.000.000", "001.255.255.255", "deleted");
    deleted.deleted = true;
    const DbfRow v6only = {{"", "", "20010DB800000000", "20010DB8FFFFFFFF", "six", ""}};
    const DbfRow both = {{"002.000.000.000", "002.000.000.255", "FE80000000000000", "FE80000000000000", "both", ""}};
    const auto table = load({deleted, v6only, both});
    EXPECT_EQ(table.rowCount, 3u);
    EXPECT_EQ(table.ipv4Count, 1u);
    EXPECT_EQ(table.ipv6Count, 2u);
    EXPECT_EQ(countryOf(table, ipv4(1, 1, 1, 1)), "(none)");
    EXPECT_EQ(countryOf(table, 0), "(none)") << "a row without IPv4 bounds must not match";

    WideResult r;
    ASSERT_TRUE(GetAddress(table, ipv6(0x20010DB812345678, 0xFFFF), &r.record));
    EXPECT_EQ(r.countryText(), "six");
    EXPECT_FALSE(GetAddress(table, ipv6(0x20010DB900000000), &r.record));
}

TEST(UserRanges, TextsTrimmedAtTheEndOnlyAndDecodedFromGb18030)
{
    const auto table =
        load({v4("001.000.000.000", "001.000.000.255", "  " + gb18030("中国"), gb18030("电信") + "   ")});
    WideResult r;
    ASSERT_TRUE(GetAddress(table, ipv4(1, 0, 0, 1), &r.record));
    EXPECT_EQ(r.countryText(), "  中国");
    EXPECT_EQ(r.localText(), "电信");
}

TEST(UserRanges, OtherFieldsAndWideAddressFieldsAreTolerated)
{
    const std::vector<DbfField> fields = {{"NOTE", 7},  {"STARTIP", 15}, {"ENDIP", 24},
                                          {"EXTRA", 9}, {"COUNTRY", 20}, {"LOCAL", 20}};
    const auto table = load({{{"skip", "001.000.000.000", "001.000.000.255", "skip", "c", "l"}}}, fields);
    WideResult r;
    ASSERT_TRUE(GetAddress(table, ipv4(1, 0, 0, 7), &r.record));
    EXPECT_EQ(r.countryText(), "c");
    EXPECT_EQ(r.localText(), "l");
}

// Refused layouts are in the bad-data set; a table cut short or claiming more
// rows than it holds keeps the whole rows it has.
TEST(UserRangesLoad, RowsTheFileDoesNotHoldWholeAreLeftOut)
{
    const auto good = makeDbf(kMyIpFields, {v4("001.000.000.000", "001.000.000.255", "c")});
    struct {
        const char *defect;
        std::vector<uint8_t> file;
        std::size_t rows;
    } cases[] = {
        {"well formed", good, 1},
        {"ends before its last record", std::vector<uint8_t>(good.begin(), good.end() - 2), 0},
        {"claims more records than it has", withField(good, 4, 1000000, 4), 1},
    };
    for (const auto &c : cases) {
        UserRangeTable table;
        EXPECT_EQ(LoadUserRanges(c.file, table), tarnwell::LoadCheck::kPassed) << c.defect;
        EXPECT_EQ(table.rowCount, c.rows) << c.defect;
    }
}

// A refused table leaves the one loaded before it in place.
TEST(UserRangesLoad, ARefusalKeepsTheTableItWasGiven)
{
    UserRangeTable table;
    ASSERT_EQ(LoadUserRanges(makeDbf(kMyIpFields, {v4("001.000.000.000", "001.000.000.255", "c")}), table),
              tarnwell::LoadCheck::kPassed);
    EXPECT_EQ(LoadUserRanges(std::vector<uint8_t>(9, 0), table), tarnwell::LoadCheck::kHeaderCutShort);
    EXPECT_EQ(table.rowCount, 1u);
}

}  // namespace
