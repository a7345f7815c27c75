// The exported lookups: order of precedence, text and numeric forms, wide and
// narrow results, static records.
#include "../fixtures/dbf_writer.h"
#include "../fixtures/ipdb_writer.h"
#include "../fixtures/qqwry_writer.h"
#include "address_text.h"
#include "engine_fixture.h"

#include <clocale>

using namespace testing_support;

namespace {

// Adds one common set of databases whose ranges overlap, so that the text returned tells which
// database answered.
class Lookup : public EngineTest {
protected:
    // Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper, and
    // the calling test goes on.
    void loadAllFive()
    {
        ASSERT_EQ(load(DB_QQWRY_DB, "QQWry.db",
                       fixtures::makeIpdb({{ipv4(1, 0, 0, 0), "db一", "db-local"}, {ipv4(9, 0, 0, 0), "db九", ""}})),
                  DB_QQWRY_DB);
        ASSERT_EQ(load(DB_QQWRY_DAT, "QQWry.dat", fixtures::makeQQWry({{0, "dat", gb18030("纯真")}})), DB_QQWRY_DAT);
        ASSERT_EQ(load(DB_SIXLODE, "Sixlode.db", fixtures::makeIpdb({{0x20010DB800000000, "six", "lode"}}, 8, 4)),
                  DB_SIXLODE);
        // One file fills both user slots, hence the two bits in the mask. The IPv6 row covers a
        // single /64, the one just above the start of the Sixlode.db range.
        ASSERT_EQ(load(DB_MYIP_V4 | DB_MYIP_V6, "MyIP.dbf",
                       fixtures::makeDbf(fixtures::kMyIpFields,
                                         {{{"001.002.003.000", "001.002.003.255", "", "", gb18030("我的"), "mine"}},
                                          {{"", "", "20010DB800000001", "20010DB800000001", "my6", "mine6"}}})),
                  DB_MYIP_V4 | DB_MYIP_V6);
    }
};

struct TextCase {
    const char *text;
    const char *country;
    const char *local;
};

// One table through every form: W and A, text and number, caller's buffers and
// the static records.
TEST_F(Lookup, PrecedenceAcrossEveryForm)
{
    loadAllFive();
    const TextCase cases[] = {
        {"1.2.3.4", "我的", "mine"},      // user range wins over QQWry.db
        {"1.2.4.0", "db一", "db-local"},  // outside every user range
        {"9.9.9.9", "db九", ""},
        {"2001:db8::1", "six", "lode"},
        {"2001:db8:0:1::", "my6", "mine6"},       // the IPv6 user range
        {"2001:db8:0:1:ffff::", "my6", "mine6"},  // whatever the lower half
    };
    for (const TextCase &c : cases) {
        const tarnwell::WideString wide = utf16(c.text);
        WideResult w;
        ASSERT_EQ(LookupAddressW(wide.c_str(), &w.record), 2) << c.text;
        EXPECT_EQ(w.countryText(), c.country) << c.text;
        EXPECT_EQ(w.localText(), c.local) << c.text;

        // Narrow answers are in code page 0: UTF-8 in the C locale here, the
        // ANSI code page on Windows.
        const std::string narrowCountry = narrow(tarnwell::CP_ACP, utf16(c.country));
        const std::string narrowLocal = narrow(tarnwell::CP_ACP, utf16(c.local));
        NarrowResult a;
        ASSERT_EQ(LookupAddressA(c.text, &a.record), 2) << c.text;
        EXPECT_EQ(a.country, narrowCountry) << c.text;
        EXPECT_EQ(a.local, narrowLocal) << c.text;

        const AddressRecordW *sw = GetAddressW(wide.c_str());
        EXPECT_EQ(utf8(sw->country), c.country) << c.text;
        const AddressRecordA *sa = GetAddressA(c.text);
        EXPECT_EQ(sa->local, narrowLocal) << c.text;

        WideResult n;
        // The number is parsed from the same text, so the numeric forms must give the answers the
        // text forms gave. Each branch fills n, which is compared after them.
        if (IsIpv6W(wide.c_str())) {
            Ipv6Address number{};
            tarnwell::StrToIpv6W(&number, wide.c_str());
            ASSERT_EQ(LookupAddressIntV6W(number, &n.record), 2);
            EXPECT_EQ(GetAddressIntV6A(number)->country, narrowCountry);
            EXPECT_EQ(utf8(GetAddressIntV6W(number)->local), c.local);
        } else {
            const uint32_t number = tarnwell::StrToIpv4A(c.text);
            ASSERT_EQ(LookupAddressIntV4W(number, &n.record), 2);
            EXPECT_EQ(GetAddressIntV4A(number)->country, narrowCountry);
            EXPECT_EQ(utf8(GetAddressIntV4W(number)->local), c.local);
        }
        EXPECT_EQ(n.countryText(), c.country) << c.text;
    }
}

TEST_F(Lookup, QQWryDatAnswersOnlyWithoutQQWryDb)
{
    loadAllFive();
    WideResult r;
    LookupAddressIntV4W(ipv4(0, 0, 0, 1), &r.record);
    EXPECT_EQ(r.countryText(), "") << "QQWry.db finds nothing below its first range and QQWry.dat is not asked";
    // Loading from a path that does not exist empties the slot named in the mask; the other four
    // stay loaded.
    ReloadDatabaseWithPathA(DB_QQWRY_DB, "/nonexistent");
    // This address is outside the user's range, so that database does not answer in place of
    // QQWry.dat.
    LookupAddressIntV4W(ipv4(1, 2, 4, 0), &r.record);
    EXPECT_EQ(r.countryText(), "dat");
    EXPECT_EQ(r.localText(), "纯真");
}

TEST_F(Lookup, NothingLoadedGivesTheUnknownText)
{
    for (const char *text : {"8.8.8.8", "2001:db8::1"}) {
        WideResult r;
        // The unknown text is a real answer: it must replace the local text with an empty one,
        // unlike a miss in a loaded database, which leaves the caller's texts alone.
        r.local[0] = TW_TEXT('x');
        ASSERT_EQ(LookupAddressW(utf16(text).c_str(), &r.record), 2);
        EXPECT_EQ(r.countryText(), "未知数据") << text;
        EXPECT_EQ(r.localText(), "") << text;
    }
}

TEST_F(Lookup, AMissLeavesTheCallersTextsAlone)
{
    ASSERT_EQ(load(DB_QQWRY_DB, "QQWry.db", fixtures::makeIpdb({{ipv4(5, 0, 0, 0), "five", ""}})), DB_QQWRY_DB);
    WideResult r;
    r.country[0] = TW_TEXT('k');
    EXPECT_EQ(LookupAddressIntV4W(ipv4(4, 0, 0, 0), &r.record), 2);
    EXPECT_EQ(r.countryText(), "k");
}

TEST_F(Lookup, NullArguments)
{
    WideResult w;
    NarrowResult a;
    // A null text or a null record gives 0, where every completed lookup in these tests gives 2.
    EXPECT_EQ(LookupAddressW(nullptr, &w.record), 0);
    EXPECT_EQ(LookupAddressW(TW_TEXT("1.2.3.4"), nullptr), 0);
    EXPECT_EQ(LookupAddressA(nullptr, &a.record), 0);
    EXPECT_EQ(LookupAddressA("1.2.3.4", nullptr), 0);
    EXPECT_EQ(LookupAddressIntV4W(1, nullptr), 0);
    EXPECT_EQ(LookupAddressIntV4A(1, nullptr), 0);
    EXPECT_EQ(LookupAddressIntV6W(ipv6(1), nullptr), 0);
    EXPECT_EQ(LookupAddressIntV6A(ipv6(1), nullptr), 0);

    // The pointer is kept to show that the null call returns the same static record, with the
    // texts of this lookup still in it.
    AddressRecordW *before = GetAddressW(TW_TEXT("8.8.8.8"));
    EXPECT_EQ(GetAddressW(nullptr), before);
    EXPECT_EQ(utf8(before->country), "未知数据") << "a null text keeps the previous texts";
    // Both calls return the one narrow static record, so the pointers are equal in whichever order
    // they are evaluated.
    EXPECT_EQ(GetAddressA(nullptr), GetAddressA("1.1.1.1"));
}

TEST_F(Lookup, TextsThatAreNoDottedQuadAreReadAsIpv4Anyway)
{
    ASSERT_EQ(load(DB_QQWRY_DB, "QQWry.db",
                   fixtures::makeIpdb({{0, "zero", ""},
                                       {ipv4(0, 1, 1, 1), "0.1.1.1", ""},
                                       {ipv4(1, 2, 0, 0), "1.2", ""},
                                       {ipv4(1, 2, 3, 4), "1.2.3.4", ""},
                                       {ipv4(1, 2, 3, 5), "after", ""},
                                       {ipv4(1, 2, 3, 44), "1.2.3.44", ""},
                                       {ipv4(1, 2, 3, 45), "after", ""}})),
              DB_QQWRY_DB);
    const TextCase cases[] = {
        {"abc", "zero", ""},          {"1.2.3.4.5", "1.2.3.4", ""},  {"1.2", "1.2", ""},
        {"256.1.1.1", "0.1.1.1", ""}, {"1.2.3.300", "1.2.3.44", ""},
    };
    for (const TextCase &c : cases) {
        WideResult r;
        LookupAddressW(utf16(c.text).c_str(), &r.record);
        EXPECT_EQ(r.countryText(), c.country) << c.text;
    }
}

// The IPv4, IPv6 and text forms share one wide and one narrow record, so the next call of the same
// width overwrites the texts; a caller who needs them longer must copy them.
TEST_F(Lookup, StaticRecordsKeepTheirAddress)
{
    EXPECT_EQ(GetAddressIntV4A(1), GetAddressIntV4A(2));
    EXPECT_EQ(GetAddressIntV4W(1), GetAddressIntV6W(ipv6(2)));
    EXPECT_EQ(GetAddressIntV6A(ipv6(1)), GetAddressA("1.1.1.1"));
}

// Under a GB18030 locale the narrow forms answer in GB18030. The C locale is
// covered by every other test here, where narrow means UTF-8.
TEST_F(Lookup, NarrowFormsFollowTheLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    // On failure setlocale returns null and changes nothing, so the skip has no locale to restore.
    if (!std::setlocale(LC_CTYPE, "zh_CN.GB18030"))
        GTEST_SKIP() << "the zh_CN.GB18030 locale is not installed";
    loadAllFive();
    NarrowResult a;
    LookupAddressA("1.2.3.4", &a.record);
    const std::string country = a.country;
    WideResult w;
    LookupAddressW(TW_TEXT("1.2.3.4"), &w.record);
    // The locale belongs to the whole process, so it is put back before the comparisons; the other
    // tests rely on narrow text being UTF-8.
    std::setlocale(LC_CTYPE, saved.c_str());
    EXPECT_EQ(country, gb18030("我的"));
    // The wide answer is the same under either locale.
    EXPECT_EQ(w.countryText(), "我的");
}

// A caller's narrow buffer takes 256 bytes: a longer text keeps its longest
// whole-character prefix, terminated.
TEST_F(Lookup, NarrowTextsThatDoNotFitAreCutWhole)
{
    if (narrow(tarnwell::CP_ACP, utf16("数")) != "数")
        GTEST_SKIP() << "code page 0 is not UTF-8";
    std::string longText;
    for (int i = 0; i < 100; ++i)
        longText += "数";
    // 255 bytes are 85 whole characters, and with the terminator they fill the 256-byte buffer
    // exactly.
    ASSERT_EQ(load(DB_QQWRY_DB, "QQWry.db", fixtures::makeIpdb({{0, longText.substr(0, 255), "x"}})), DB_QQWRY_DB);
    NarrowResult a;
    // Leaves no zero in the buffer, so the terminator has to come from the lookup.
    std::fill(std::begin(a.country), std::end(a.country), 'z');
    LookupAddressA("1.1.1.1", &a.record);
    EXPECT_EQ(std::string(a.country), longText.substr(0, 255));
}

}  // namespace
