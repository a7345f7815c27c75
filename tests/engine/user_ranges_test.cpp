#include "user_ranges.h"

#include "../fixtures/dbf_writer.h"
#include "test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>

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

// The index against the walk over every row that it replaces, on random tables
// of a few dozen rows whose bounds crowd a small stretch, so that ranges nest,
// overlap, touch and repeat, with bounds in other forms among them (unpadded,
// lower case, cut short, with more behind, blanks before, empty, beyond the
// padded texts): every address near any bound must get the walk's row.
struct Family {
    const char *name;
    int startField, endField;
    uint64_t base;  // where the bounds crowd
    uint64_t maxAddress;
    void (*print)(uint64_t, char (&)[24]);
    std::vector<std::string> odd;  // bounds in other forms
};

void printIpv4(uint64_t a, char (&text)[24])
{
    std::snprintf(text, sizeof text, "%03u.%03u.%03u.%03u", unsigned(a >> 24), unsigned(a >> 16) & 255,
                  unsigned(a >> 8) & 255, unsigned(a) & 255);
}

void printIpv6(uint64_t a, char (&text)[24])
{
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(a));
}

// The walk itself: the innermost row by text order, as the table's readers
// have always chosen it.
// Each row's country names it. (Built with append: GCC 12 warns wrongly
// about "r" + std::to_string.)
std::string rowName(std::size_t i)
{
    std::string name = "r";
    name.append(std::to_string(i));
    return name;
}

int walk(const std::vector<DbfRow> &rows, const Family &family, uint64_t address)
{
    char query[24];
    family.print(address, query);
    int chosen = -1;
    const char *bestStart = " ", *bestEnd = "z";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].deleted)
            continue;
        const char *start = rows[i].values[family.startField].c_str();
        const char *end = rows[i].values[family.endField].c_str();
        if (std::strcmp(start, query) > 0 || std::strcmp(end, query) < 0 || std::strcmp(start, bestStart) < 0 ||
            std::strcmp(end, bestEnd) > 0)
            continue;
        chosen = static_cast<int>(i);
        bestStart = start;
        bestEnd = end;
    }
    return chosen;
}

// The first address whose text is at or above `bound`: where the answer may
// change, so that the queries meet it.
uint64_t firstAtOrAbove(const Family &family, const std::string &bound)
{
    uint64_t lo = 0, hi = family.maxAddress;
    char text[24];
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo) / 2;
        family.print(mid, text);
        (std::strcmp(text, bound.c_str()) < 0 ? lo : hi) = mid + (std::strcmp(text, bound.c_str()) < 0);
    }
    return lo;
}

TEST(UserRanges, IndexAnswersAsTheWalkOverEveryRow)
{
    const std::vector<DbfField> fields = {{"STARTIP", 19}, {"ENDIP", 19},  {"STARTIPV6", 19},
                                          {"ENDIPV6", 19}, {"COUNTRY", 8}, {"LOCAL", 8}};
    const Family families[] = {
        {"IPv4",
         0,
         1,
         ipv4(10, 0, 0, 0),
         0xFFFFFFFF,
         printIpv4,
         {"10.0.0.5", "010.000.000.00", "010.000.000.020x", " 010.000.000.030", "", "zz", "~", "0", "010.000.000.256",
          "255.255.255.255", "000.000.000.000"}},
        {"IPv6",
         2,
         3,
         0x20010DB800000000,
         UINT64_MAX,
         printIpv6,
         {"20010db800000010", "20010DB8", "20010DB800000020Z", " 20010DB800000030", "", "zz", "~", "G",
          "FFFFFFFFFFFFFFFF", "0000000000000000"}},
    };
    std::mt19937_64 random(20261219);
    for (int trial = 0; trial < 300; ++trial) {
        const Family &family = families[trial % 2];
        const auto bound = [&] {
            if (random() % 6 == 0)
                return family.odd[random() % family.odd.size()];
            char text[24];
            family.print(family.base + random() % 48, text);
            return std::string(text);
        };
        std::vector<DbfRow> rows(1 + random() % 40);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i].values.assign(6, "");
            std::string start = bound(), end = bound();
            if (random() % 4 != 0 && end < start)
                std::swap(start, end);
            if (random() % 8 == 0)
                end = start;  // one address, or a range equal to another row's
            else if (i > 0 && random() % 6 == 0) {
                start = rows[random() % i].values[family.startField];
                end = rows[random() % i].values[family.endField];
            }
            rows[i].values[family.startField] = start;
            rows[i].values[family.endField] = end;
            rows[i].values[4] = rowName(i);
            rows[i].deleted = random() % 10 == 0;
        }
        const UserRangeTable table = load(rows, fields);

        std::set<uint64_t> queries;
        for (uint64_t k = 0; k < 64; ++k)
            queries.insert(family.base - 4 + k);
        for (const DbfRow &row : rows)
            for (int field : {family.startField, family.endField}) {
                const uint64_t at = firstAtOrAbove(family, row.values[field]);
                for (uint64_t q : {at - 1, at, at + 1})
                    if (q <= family.maxAddress)
                        queries.insert(q);
            }
        for (int k = 0; k < 16; ++k)
            queries.insert(random() & family.maxAddress);
        for (const uint64_t address : queries) {
            const int expected = walk(rows, family, address);
            WideResult r;
            const bool found = trial % 2 == 0 ? GetAddress(table, static_cast<uint32_t>(address), &r.record)
                                              : GetAddress(table, ipv6(address, random()), &r.record);
            const std::string got = found ? r.countryText() : "(none)";
            ASSERT_EQ(got, expected < 0 ? std::string("(none)") : rowName(static_cast<std::size_t>(expected)))
                << family.name << " trial " << trial << " address " << std::hex << address;
        }
    }
}

}  // namespace
