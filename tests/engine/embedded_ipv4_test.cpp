// IPv6 addresses that carry an IPv4 address (IPv4-mapped, NAT64 well-known
// prefix, 6to4, Teredo) answer as that IPv4 address, from the IPv4 databases in their
// order; every other IPv6 address, the neighbours of those blocks among them,
// answers from the IPv6 databases as before.
#include "embedded_ipv4.h"
#include "../fixtures/dbf_writer.h"
#include "../fixtures/ipdb_writer.h"
#include "../fixtures/qqwry_writer.h"
#include "address_text.h"
#include "engine_fixture.h"
#include "tarnwell_engine.h"

#include <string>
#include <utility>
#include <vector>

using namespace testing_support;

namespace {

using Answer = std::pair<std::string, std::string>;

// What every lookup form answers for an IPv6 text: wide and narrow, text and
// number, the caller's record and the static ones. The texts here are ASCII,
// or Chinese in code page 0, which is UTF-8 in the C locale these tests run in.
std::vector<Answer> answersOfEveryForm(const std::string &text)
{
    const tarnwell::WideString wide = utf16(text);
    Ipv6Address number{};
    tarnwell::StrToIpv6W(&number, wide.c_str());
    std::vector<Answer> answers;
    const auto wideAnswer = [&](int returned, const AddressRecordW &r) {
        EXPECT_EQ(returned, 2) << text;
        answers.emplace_back(utf8(r.country), utf8(r.local));
    };
    const auto narrowAnswer = [&](int returned, const AddressRecordA &r) {
        EXPECT_EQ(returned, 2) << text;
        answers.emplace_back(r.country, r.local);
    };
    WideResult w;
    NarrowResult a;
    wideAnswer(LookupAddressW(wide.c_str(), &w.record), w.record);
    narrowAnswer(LookupAddressA(text.c_str(), &a.record), a.record);
    wideAnswer(LookupAddressIntV6W(number, &w.record), w.record);
    narrowAnswer(LookupAddressIntV6A(number, &a.record), a.record);
    wideAnswer(2, *GetAddressW(wide.c_str()));
    narrowAnswer(2, *GetAddressA(text.c_str()));
    wideAnswer(2, *GetAddressIntV6W(number));
    narrowAnswer(2, *GetAddressIntV6A(number));
    return answers;
}

Answer plainIpv4Answer(const char *dotted)
{
    WideResult r;
    EXPECT_EQ(LookupAddressW(utf16(dotted).c_str(), &r.record), 2);
    return {r.countryText(), r.localText()};
}

class EmbeddedIpv4 : public EngineTest {};

// The edges of the blocks that locate no one, as IANA's registries draw them.
TEST(GloballyReachableIpv4, EdgesOfTheSpecialPurposeBlocks)
{
    const std::pair<uint32_t, bool> cases[] = {
        {ipv4(0, 255, 255, 255), false},   {ipv4(1, 0, 0, 0), true},          {ipv4(9, 255, 255, 255), true},
        {ipv4(10, 0, 0, 0), false},        {ipv4(11, 0, 0, 0), true},         {ipv4(100, 63, 255, 255), true},
        {ipv4(100, 64, 0, 0), false},      {ipv4(100, 127, 255, 255), false}, {ipv4(100, 128, 0, 0), true},
        {ipv4(127, 0, 0, 1), false},       {ipv4(169, 254, 0, 1), false},     {ipv4(169, 255, 0, 0), true},
        {ipv4(172, 15, 255, 255), true},   {ipv4(172, 16, 0, 0), false},      {ipv4(172, 31, 255, 255), false},
        {ipv4(172, 32, 0, 0), true},       {ipv4(192, 0, 0, 255), false},     {ipv4(192, 0, 1, 0), true},
        {ipv4(192, 0, 2, 1), false},       {ipv4(192, 88, 99, 1), false},     {ipv4(192, 88, 100, 0), true},
        {ipv4(192, 168, 255, 255), false}, {ipv4(192, 169, 0, 0), true},      {ipv4(198, 17, 255, 255), true},
        {ipv4(198, 19, 255, 255), false},  {ipv4(198, 20, 0, 0), true},       {ipv4(198, 51, 100, 7), false},
        {ipv4(203, 0, 113, 7), false},     {ipv4(203, 0, 114, 0), true},      {ipv4(223, 255, 255, 255), true},
        {ipv4(224, 0, 0, 0), false},       {ipv4(255, 255, 255, 255), false}, {ipv4(8, 8, 8, 8), true},
    };
    for (const auto &[ip, reachable] : cases)
        EXPECT_EQ(tarnwell::GloballyReachableIpv4(ip), reachable) << std::hex << ip;
}

struct EmbeddedCase {
    const char *text;
    const char *ipv4;     // the address it carries, or null for none
    const char *country;  // the answer
};

TEST_F(EmbeddedIpv4, EveryFormAnswersAsTheIpv4AddressItCarries)
{
    // A range at each address the cases carry and just above it, so that an
    // address read one off, or from the wrong bits, answers differently.
    ASSERT_EQ(load(DB_QQWRY_DB, "QQWry.db",
                   fixtures::makeIpdb({{ipv4(0, 0, 0, 0), "v4 0.0.0.0", "l 0.0.0.0"},
                                       {ipv4(0, 0, 0, 1), "v4 above 0.0.0.0", ""},
                                       {ipv4(1, 2, 3, 4), "v4 1.2.3.4", "l 1.2.3.4"},
                                       {ipv4(1, 2, 3, 5), "v4 above 1.2.3.4", ""},
                                       {ipv4(8, 8, 8, 8), "v4 8.8.8.8", "l 8.8.8.8"},
                                       {ipv4(8, 8, 8, 9), "v4 above 8.8.8.8", ""},
                                       {ipv4(255, 255, 255, 255), "v4 255.255.255.255", "l 255.255.255.255"}})),
              DB_QQWRY_DB);
    ASSERT_EQ(load(DB_SIXLODE, "Sixlode.db",
                   fixtures::makeIpdb({{0x0000000000000000, "v6 ::/64", "l6"},
                                       {0x0000000000000001, "v6 0:0:0:1::/64", "l6"},
                                       {0x0064FF9B00000000, "v6 64:ff9b::/64", "l6"},
                                       {0x0064FF9B00000001, "v6 64:ff9b:0:1::/64", "l6"},
                                       {0x0064FF9B00010000, "v6 64:ff9b:1::/48", "l6"},
                                       {0x2001000000000000, "v6 2001::/16", "l6"},
                                       {0x2002000000000000, "v6 2002::/16", "l6"},
                                       {0x2003000000000000, "v6 2003::/16", "l6"}},
                                      8)),
              DB_SIXLODE);
    const EmbeddedCase cases[] = {
        // IPv4-mapped, ::ffff:0:0/96
        {"::ffff:1.2.3.4", "1.2.3.4", "v4 1.2.3.4"},
        {"::FFFF:8.8.8.8", "8.8.8.8", "v4 8.8.8.8"},
        {"::ffff:808:808", "8.8.8.8", "v4 8.8.8.8"},
        {"0:0:0:0:0:ffff:102:304", "1.2.3.4", "v4 1.2.3.4"},
        {"::ffff:0.0.0.0", "0.0.0.0", "v4 0.0.0.0"},
        {"::ffff:255.255.255.255", "255.255.255.255", "v4 255.255.255.255"},
        // NAT64 well-known prefix, 64:ff9b::/96
        {"64:ff9b::8.8.8.8", "8.8.8.8", "v4 8.8.8.8"},
        {"64:FF9B::102:304", "1.2.3.4", "v4 1.2.3.4"},
        {"64:ff9b::", "0.0.0.0", "v4 0.0.0.0"},
        {"64:ff9b::ffff:ffff", "255.255.255.255", "v4 255.255.255.255"},
        // 6to4, 2002:AABB:CCDD::/48, whatever the subnet and interface
        {"2002:808:808::", "8.8.8.8", "v4 8.8.8.8"},
        {"2002:102:304:ffff:1:2:3:4", "1.2.3.4", "v4 1.2.3.4"},
        {"2002::", "0.0.0.0", "v4 0.0.0.0"},
        {"2002:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "255.255.255.255", "v4 255.255.255.255"},
        // Teredo, 2001::/32: the client's address, inverted, in the last 32 bits
        {"2001:0:4136:e378:8000:63bf:f7f7:f7f7", "8.8.8.8", "v4 8.8.8.8"},
        {"2001::fefd:fcfb", "1.2.3.4", "v4 1.2.3.4"},
        {"2001:0:ffff:ffff:ffff:ffff:fefd:fcfb", "1.2.3.4", "v4 1.2.3.4"},
        // ... only when that client address is globally reachable: the
        // edition address 255.255.255.254, 10.0.0.0, 192.168.1.1, 0.0.0.0
        {"2001::1", nullptr, "v6 2001::/16"},
        {"2001::f5ff:ffff", nullptr, "v6 2001::/16"},
        {"2001::3f57:fefe", nullptr, "v6 2001::/16"},
        {"2001::ffff:ffff", nullptr, "v6 2001::/16"},
        {"2001:1::fefd:fcfb", nullptr, "v6 2001::/16"},
        // Neighbours of the mapped block, and the IPv4-compatible form, which is not among them
        {"::fffe:ffff:ffff", nullptr, "v6 ::/64"},
        {"::fffe:8.8.8.8", nullptr, "v6 ::/64"},
        {"::1:0:0:0", nullptr, "v6 ::/64"},
        {"::8.8.8.8", nullptr, "v6 ::/64"},
        {"::1", nullptr, "v6 ::/64"},
        {"0:0:0:1:0:ffff:808:808", nullptr, "v6 0:0:0:1::/64"},
        // Neighbours of the NAT64 block, and the local-use NAT64 prefix, which is not among them
        {"64:ff9b::1:0:0", nullptr, "v6 64:ff9b::/64"},
        {"64:ff9b:0:1::8.8.8.8", nullptr, "v6 64:ff9b:0:1::/64"},
        {"64:ff9b:1::8.8.8.8", nullptr, "v6 64:ff9b:1::/48"},
        // Neighbours of 6to4
        {"2001:ffff:ffff:ffff:ffff:ffff:ffff:ffff", nullptr, "v6 2001::/16"},
        {"2003::", nullptr, "v6 2003::/16"},
        {"2003:808:808::", nullptr, "v6 2003::/16"},
    };
    for (const EmbeddedCase &c : cases) {
        const Answer expected = c.ipv4 ? plainIpv4Answer(c.ipv4) : Answer{c.country, "l6"};
        EXPECT_EQ(expected.first, c.country) << c.text;
        for (const Answer &answer : answersOfEveryForm(c.text))
            EXPECT_EQ(answer, expected) << c.text;
        // The typed lookup names the IPv4 database as the one that answered.
        EXPECT_EQ(tarnwell::LookupTextUtf16(utf16(c.text).c_str()).database,
                  c.ipv4 ? uint32_t(DB_QQWRY_DB) : uint32_t(DB_SIXLODE))
            << c.text;
    }
    EXPECT_EQ(tarnwell::LookupTextUtf16(utf16("abc").c_str()).database, uint32_t(DB_QQWRY_DB))
        << "read as IPv4 like any text that is not IPv6";
}

// The user's IPv4 ranges first, then QQWry.db, then QQWry.dat, as for the IPv4
// address itself: the user's IPv6 ranges and Sixlode.db are not asked, even
// where a row covers every /64; every other IPv6 address keeps its own order.
TEST_F(EmbeddedIpv4, FollowsTheIpv4OrderWhileOtherIpv6KeepsItsOwn)
{
    const auto loadAll = [&] {
        ASSERT_EQ(load(DB_MYIP_V4 | DB_MYIP_V6, "MyIP.dbf",
                       fixtures::makeDbf(fixtures::kMyIpFields,
                                         {{{"001.002.003.000", "001.002.003.255", "", "", "my v4", ""}},
                                          {{"", "", "0000000000000000", "FFFFFFFFFFFFFFFF", "my v6", ""}}})),
                  DB_MYIP_V4 | DB_MYIP_V6);
        ASSERT_EQ(load(DB_QQWRY_DB, "QQWry.db", fixtures::makeIpdb({{ipv4(1, 0, 0, 0), "db", ""}})), DB_QQWRY_DB);
        ASSERT_EQ(load(DB_QQWRY_DAT, "QQWry.dat", fixtures::makeQQWry({{0, "dat", ""}})), DB_QQWRY_DAT);
        ASSERT_EQ(load(DB_SIXLODE, "Sixlode.db", fixtures::makeIpdb({{0, "six", ""}}, 8)), DB_SIXLODE);
    };
    loadAll();
    const std::vector<std::string> insideUserRange = {"1.2.3.4", "::ffff:1.2.3.4", "64:ff9b::1.2.3.4",
                                                      "2002:102:304::", "2001::fefd:fcfb"};
    const std::vector<std::string> outsideUserRange = {"8.8.8.8", "::ffff:8.8.8.8", "64:ff9b::8.8.8.8",
                                                       "2002:808:808::", "2001::f7f7:f7f7"};
    struct Step {
        uint32_t unload;
        const char *inside, *outside, *ipv6;
    };
    const Step steps[] = {
        {0, "my v4", "db", "my v6"},
        {DB_MYIP_V4 | DB_MYIP_V6, "db", "db", "six"},
        {DB_QQWRY_DB, "dat", "dat", "six"},
        {DB_QQWRY_DAT, "未知数据", "未知数据", "six"},
    };
    for (const Step &step : steps) {
        if (step.unload)
            ReloadDatabaseWithPathA(step.unload, "/nonexistent/tarnwell");
        for (const auto &[texts, country] : {std::pair{insideUserRange, step.inside}, {outsideUserRange, step.outside}})
            for (const std::string &text : texts) {
                WideResult r;
                ASSERT_EQ(LookupAddressW(utf16(text).c_str(), &r.record), 2);
                EXPECT_EQ(r.countryText(), country) << text << " with " << step.inside;
            }
        WideResult r;
        LookupAddressW(TW_TEXT("2001:db8::1"), &r.record);
        EXPECT_EQ(r.countryText(), step.ipv6) << "with " << step.inside;
    }

    // A search of QQWry.db that finds nothing answers for good, as for IPv4:
    // 2 and the caller's texts as they were, where every IPv6 database would speak.
    loadAll();
    for (const char *text : {"0.0.0.1", "::ffff:0.0.0.1", "64:ff9b::1", "2002:0:1::"}) {
        WideResult r;
        r.country[0] = TW_TEXT('k');
        EXPECT_EQ(LookupAddressW(utf16(text).c_str(), &r.record), 2);
        EXPECT_EQ(r.countryText(), "k") << text;
    }
}

}  // namespace
