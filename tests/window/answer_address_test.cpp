// The address in the site's answer: only a literal address counts, read as
// inet_pton reads one. The same suite runs under Wine; on Linux the rule is
// also held against the C library's inet_pton itself.
#include "literal_address.h"
#include "public_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#ifndef _WIN32
#include <arpa/inet.h>
#endif

namespace {

std::u16string widened(std::string_view text)
{
    return std::u16string(text.begin(), text.end());
}

std::string narrowed(std::u16string_view text)
{
    return std::string(text.begin(), text.end());
}

struct AnswerCase {
    const char *name;
    std::u16string answer;
    std::optional<std::u16string> address;
};

std::u16string longList()
{
    // 2 MB of addresses on one line, as a list page would send them.
    std::u16string list;
    for (unsigned i = 0; list.size() < 2'000'000; ++i)
        list += widened(std::to_string(i % 223 + 1) + "." + std::to_string(i % 256) + ".0.1 ");
    return list;
}

class AnswerAddressTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerAddressTest, OnlyALiteralAddressCounts)
{
    const std::optional<std::u16string> found = ostrel::AddressInAnswer(GetParam().answer);
    ASSERT_EQ(found.has_value(), GetParam().address.has_value());
    if (found) {
        EXPECT_EQ(narrowed(*found), narrowed(*GetParam().address));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerAddressTest,
    ::testing::Values(AnswerCase{"Ipv4", u"203.0.113.9", u"203.0.113.9"},
                      AnswerCase{"BlanksAround", u" \t203.0.113.9  ", u"203.0.113.9"},
                      AnswerCase{"CrLf", u"203.0.113.9\r\n", u"203.0.113.9"},
                      AnswerCase{"FirstLineOnly", u"203.0.113.9\r\nserved by edge-3\r\n", u"203.0.113.9"},
                      AnswerCase{"Ipv6", u"240e:3a1:4c:9e0::1\n", u"240e:3a1:4c:9e0::1"},
                      AnswerCase{"Ipv6WithDottedTail", u"::ffff:203.0.113.9", u"::ffff:203.0.113.9"},
                      AnswerCase{"NotFoundPage", u"404 page not found.", std::nullopt},
                      AnswerCase{"BusyPage", u"<p>Busy. Try later.</p>", std::nullopt},
                      AnswerCase{"TwoMegabyteList", longList(), std::nullopt},
                      AnswerCase{"NumberPast255", u"300.1.1.1", std::nullopt},
                      AnswerCase{"ThreeNumbers", u"1.2.3", std::nullopt},
                      AnswerCase{"AddressThenWords", u"203.0.113.9 (cached)", std::nullopt},
                      AnswerCase{"FirstLineBlank", u"\r\n203.0.113.9", std::nullopt},
                      AnswerCase{"Empty", u"", std::nullopt},
                      AnswerCase{"FullWidthDigits", u"１.２.３.４", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// Each text with how inet_pton reads it: true when it reads it as an address
// of either family.
struct LiteralCase {
    const char *text;
    bool literal;
};

const LiteralCase literalCases[] = {
    {"0.0.0.0", true},
    {"255.255.255.255", true},
    {"256.0.0.1", false},
    {"1.2.3.4.", false},
    {".1.2.3", false},
    {"1..2.3", false},
    {"1.2.3.4.5", false},
    {"01.2.3.4", false},
    {"1.2.3.00", false},
    {"1.2.3.-4", false},
    {"0x1.2.3.4", false},
    {"3232235777", false},
    {"::", true},
    {"::1", true},
    {"1::", true},
    {"1:2:3:4:5:6:7:8", true},
    {"1:2:3:4:5:6:7::", true},
    {"::2:3:4:5:6:7:8", true},
    {"1:2:3:4:5:6:7:8:9", false},
    {"1:2:3:4:5:6:7:8::", false},
    {"1:2:3:4:5:6:7", false},
    {"1::2::3", false},
    {":::", false},
    {":1::2", false},
    {"1::2:", false},
    {"12345::", false},
    {"00ff::FFFF", true},
    {"g::1", false},
    {"::1.2.3.4", true},
    {"1:2:3:4:5:6:1.2.3.4", true},
    {"1:2:3:4:5:6:7:1.2.3.4", false},
    {"::1.2.3", false},
    {"::1.2.3.4:5", false},
    {"::01.2.3.4", false},
    {"1.2.3.4::", false},
    {"fe80::1%eth0", false},
    {"2001:db8::/32", false},
    {"[::1]", false},
};

TEST(LiteralAddress, ReadsAsInetPton)
{
    for (const LiteralCase &c : literalCases)
        EXPECT_EQ(ostrel::IsLiteralAddress(widened(c.text)), c.literal) << c.text;
}

#ifndef _WIN32
bool inetPtonReads(const std::string &text)
{
    unsigned char number[16];
    return inet_pton(AF_INET, text.c_str(), number) == 1 || inet_pton(AF_INET6, text.c_str(), number) == 1;
}

TEST(LiteralAddress, AgreesWithTheCLibrary)
{
    for (const LiteralCase &c : literalCases)
        EXPECT_EQ(inetPtonReads(c.text), c.literal) << c.text;

    // Texts shaped like addresses (numbers up to 300, hexadecimal groups of
    // up to five digits, a few groups too many or too few, "::" and dotted
    // tails anywhere), half of them with one character changed.
    std::mt19937 random(18);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const std::string characters = "0123456789abcdefABCDEFg:.:. ";
    int literals = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        if (pick(3) == 0) {
            for (std::size_t part = 0, parts = 3 + pick(3); part < parts; ++part) {
                text += part ? "." : "";
                text += pick(8) == 0 ? "0" : "";
                text += std::to_string(pick(301));
            }
        } else {
            for (std::size_t group = 0, groups = 1 + pick(9); group < groups; ++group) {
                text += group ? (pick(6) == 0 ? "::" : ":") : (pick(6) == 0 ? "::" : "");
                for (std::size_t digit = 0, digits = 1 + pick(5); digit < digits; ++digit)
                    text += characters[pick(22)];
            }
            if (pick(4) == 0) {
                text += ":";
                text += std::to_string(pick(256));
                text += ".1.2.";
                text += std::to_string(pick(300));
            }
        }
        if (pick(2) == 0 && !text.empty())
            text[pick(text.size())] = characters[pick(characters.size())];
        const bool expected = inetPtonReads(text);
        literals += expected;
        ASSERT_EQ(ostrel::IsLiteralAddress(widened(text)), expected) << text;
    }
    // The texts reach both sides of the rule.
    EXPECT_GT(literals, 10000);
    EXPECT_LT(literals, 190000);
}
#endif

}  // namespace
