#include "address_text.h"
#include "codepage.h"
#include "typed_address.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace tarnwell {
namespace {

using WideText = std::basic_string<tw_wchar_t>;

// Each byte becomes the unit of the same value, so one ASCII table serves the
// A and the W form.
WideText Widen(std::string_view text)
{
    WideText wide;
    for (char c : text)
        wide.push_back(static_cast<unsigned char>(c));
    return wide;
}

uint16_t Group(const Ipv6Address &number, unsigned group)
{
    const uint64_t half = group >= 4 ? number.high : number.low;
    return static_cast<uint16_t>(half >> (16 * (group % 4)));
}

struct TestCase {
    const char *text;
    bool expected;
};

TEST(AddressTextIsIpv4, FirstCharacterInRangeAndADot)
{
    const TestCase cases[] = {
        {"1.2.3.4", true}, {"999.1", true}, {".", true},   {" .x", true},    {"1..x", true}, {"@.", true},
        {"1234", false},   {"a.1", false},  {"A.", false}, {"\x1f.", false}, {"", false},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(IsIpv4A(text), expected);
        EXPECT_EQ(IsIpv4W(Widen(text).c_str()), expected);
    }
    EXPECT_FALSE(IsIpv4A("\x80.1"));
    EXPECT_FALSE(IsIpv4A(nullptr));
    EXPECT_FALSE(IsIpv4W(nullptr));
}

TEST(AddressTextIsIpv6, ColonCountPairsAndHeadGroups)
{
    const TestCase cases[] = {
        {"::", true},
        {"::ffff:1.2.3.4", true},
        {"1:2:3:4:5:6:7:8", true},
        {"g:h:i", true},
        {":::", true},
        {"1::ffff:12345", true},  // groups after the "::" are not examined
        {"0x1:0XfFfF::", true},
        {" \t1:\n2::", true},
        {"+1::", true},
        {"-ffffffff::", true},  // negated modulo 2^32 it is 1
        {"1:2", false},
        {"1:2:3:4:5:6:7:8:9", false},
        {"::1:2:3:4:5:6:7", false},
        {"1::2::3", false},
        {"12345::", false},
        {"0x10000::", false},
        {"-1::", false},
        {"100000000::", false},
        {"1:2:12345:4", false},
        {"", false},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(IsIpv6A(text), expected);
        EXPECT_EQ(IsIpv6W(Widen(text).c_str()), expected);
    }
    EXPECT_FALSE(IsIpv6A(nullptr));
    EXPECT_FALSE(IsIpv6W(nullptr));
}

// The narrow test judges a UTF-16 copy of 100 units; a text that does not fit
// is not IPv6 rather than judged by the part that fitted.
TEST(AddressTextIsIpv6, NarrowTextMustFitHundredUnits)
{
    const std::string fits = std::string(96, ' ') + "1::";  // 99 units and the terminator
    const std::string tooLong = std::string(97, ' ') + "1::";
    EXPECT_TRUE(IsIpv6A(fits.c_str()));
    EXPECT_FALSE(IsIpv6A(tooLong.c_str()));
    EXPECT_TRUE(IsIpv6W(Widen(tooLong).c_str()));
}

TEST(AddressTextStrToIpv4, DottedDecimalWith32BitComponents)
{
    const struct {
        const char *text;
        uint32_t expected;
    } cases[] = {
        {"1.2.3.4", 0x01020304},
        {"256.1", 0x00010000},
        {"256.1.1.1", 0x00010101},
        {"1.2.3.300", 0x0102032C},
        {" 7.8", 0x07080000},
        {"\t\n\v\f\r 9. +8", 0x09080000},
        {"1x.2", 0x01020000},
        {"10.1", 0x0A010000},
        {"010.1", 0x0A010000},
        {"1.2.3.4.5", 0x01020304},
        {".1", 0x00010000},
        {"abc", 0},
        {"", 0},
        {"0x10.5", 0x00050000},  // base 10 stops at the x
        {"-1.2", 0xFF020000},
        {"-256.1", 0x00010000},
        {"4294967295.1", 0xFF010000},
        {"4294967296.1", 0xFF010000},  // too large for 32 bits: 4294967295
        {"99999999999999999999999.3", 0xFF030000},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(StrToIpv4A(text), expected);
        EXPECT_EQ(StrToIpv4W(Widen(text).c_str()), expected);
    }
}

// The quick reader must agree with the general ones on every text it takes,
// and leave every other text to them.
TEST(AddressTextReadPlainDotted, AgreesWithTheGeneralReaders)
{
    std::mt19937 rng(20261215);
    const char alphabet[] = "0123456789.";
    for (int i = 0; i < 20000; ++i) {
        std::string text(rng() % 24, '0');
        for (char &c : text)
            c = alphabet[rng() % (i % 2 ? 11 : 10 + (rng() % 4 == 0))];
        SCOPED_TRACE(text);
        uint32_t narrow = 0, wide = 0;
        const bool takenA = ReadPlainDottedA(text.c_str(), narrow);
        const bool takenW = ReadPlainDottedW(Widen(text).c_str(), wide);
        ASSERT_EQ(takenA, takenW);
        if (!takenA)
            continue;
        ASSERT_FALSE(IsIpv6A(text.c_str()));
        ASSERT_EQ(narrow, StrToIpv4A(text.c_str()));
        ASSERT_EQ(wide, StrToIpv4W(Widen(text).c_str()));
    }
    for (const char *other : {" 1.2.3.4", "1.2.3.4 ", "+1.2", "-1.2", "1:2::3", "::1", "0x10.5", "abc", "1234567890.1",
                              "1.2.3.4.99999999999"}) {
        uint32_t ip = 0;
        EXPECT_FALSE(ReadPlainDottedA(other, ip)) << other;
        EXPECT_FALSE(ReadPlainDottedW(Widen(other).c_str(), ip)) << other;
    }
}

struct Ipv6Case {
    const char *text;
    uint16_t groups[8];  // group 7 first, as the text reads
};

void ExpectGroups(const Ipv6Address &number, const uint16_t (&groups)[8])
{
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(Group(number, 7 - i), groups[i]) << "group " << 7 - i;
}

TEST(AddressTextStrToIpv6, HeadAndTailFillTheirEnds)
{
    const Ipv6Case cases[] = {
        {"1:2:3", {1, 2, 3, 0, 0, 0, 0, 0}},
        {"fe80::", {0xFE80, 0, 0, 0, 0, 0, 0, 0}},
        {"1::5", {1, 0, 0, 0, 0, 0, 0, 5}},
        {"::", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"2001:db8::1", {0x2001, 0x0DB8, 0, 0, 0, 0, 0, 1}},
        {"2001:db8::1:2:3:4:5", {0x2001, 0x0DB8, 0, 1, 2, 3, 4, 5}},
        {"::ffff:1.2.3.4", {0, 0, 0, 0, 0, 0xFFFF, 0x0102, 0x0304}},
        {"1:2:3:4:5:6:7:8", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"0x1:0XABCD::0x2", {1, 0xABCD, 0, 0, 0, 0, 0, 2}},
        {" a:\tb::\nc: d", {0xA, 0xB, 0, 0, 0, 0, 0xC, 0xD}},
        {"-ffffffff::", {1, 0, 0, 0, 0, 0, 0, 0}},
        {"12345::", {0x2345, 0, 0, 0, 0, 0, 0, 0}},  // cut to 16 bits
    };
    for (const auto &[text, groups] : cases) {
        SCOPED_TRACE(text);
        Ipv6Address narrow{~0ull, ~0ull};
        Ipv6Address wide{~0ull, ~0ull};
        EXPECT_EQ(StrToIpv6A(&narrow, text), &narrow);
        EXPECT_EQ(StrToIpv6W(&wide, Widen(text).c_str()), &wide);
        ExpectGroups(narrow, groups);
        ExpectGroups(wide, groups);
    }
}

// The quick IPv6 reader likewise: on every text it takes, the test must say
// IPv6 and the general reader read the same number; the W test, which tries
// the quick reader first, must judge every text as the general test does.
TEST(AddressTextReadPlainIpv6, AgreesWithTheGeneralTestAndReader)
{
    std::mt19937 rng(20261216);
    const char alphabet[] = "0123456789abcdefABCDEF:::::.x ";
    int taken = 0;
    for (int i = 0; i < 40000; ++i) {
        std::string text;
        if (i % 2) {
            // Up to nine groups of up to five digits, with a "::" now and then.
            for (unsigned groups = rng() % 10, g = 0; g < groups; ++g) {
                if (g > 0 || rng() % 4 == 0)
                    text += rng() % 5 ? ":" : "::";
                for (unsigned digits = rng() % 6; digits > 0; --digits)
                    text.push_back(alphabet[rng() % 22]);
            }
        } else {
            // Any of the characters; some texts meet a dot, an x or a blank.
            text.resize(rng() % 40);
            const std::size_t letters = i % 4 ? sizeof alphabet - 4 : sizeof alphabet - 1;
            for (char &c : text)
                c = alphabet[rng() % letters];
        }
        SCOPED_TRACE(text);
        const WideText wide = Widen(text);
        ASSERT_EQ(IsIpv6W(wide.c_str()), IsIpv6A(text.c_str()));
        Ipv6Address narrow{}, quickWide{};
        const bool takenA = ReadPlainIpv6A(text.c_str(), narrow);
        ASSERT_EQ(ReadPlainIpv6W(wide.c_str(), quickWide), takenA);
        if (!takenA)
            continue;
        ++taken;
        ASSERT_TRUE(IsIpv6A(text.c_str()));
        uint32_t ip;
        ASSERT_FALSE(ReadPlainDottedA(text.c_str(), ip));
        Ipv6Address general{};
        StrToIpv6A(&general, text.c_str());
        ASSERT_EQ(narrow.high, general.high);
        ASSERT_EQ(narrow.low, general.low);
        ASSERT_EQ(quickWide.high, general.high);
        ASSERT_EQ(quickWide.low, general.low);
    }
    // Random texts seldom have a valid shape; enough of them must for the
    // comparison to mean something.
    EXPECT_GT(taken, 1000);
}

TEST(AddressTextReadPlainIpv6, TakesTheUsualFormsOnly)
{
    const Ipv6Case usual[] = {
        {"2001:db8::1", {0x2001, 0x0DB8, 0, 0, 0, 0, 0, 1}},
        {"::", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"::1", {0, 0, 0, 0, 0, 0, 0, 1}},
        {"fe80::", {0xFE80, 0, 0, 0, 0, 0, 0, 0}},
        {"1:2:3", {1, 2, 3, 0, 0, 0, 0, 0}},  // without "::" the groups fill from the top
        {"2a01:4F8:c0c:1234:5678:9abc:DEF0:ffff", {0x2A01, 0x04F8, 0x0C0C, 0x1234, 0x5678, 0x9ABC, 0xDEF0, 0xFFFF}},
        {"1::2:3:4:5:6:7", {1, 0, 2, 3, 4, 5, 6, 7}},
        {"1:2:3:4:5:6::7", {1, 2, 3, 4, 5, 6, 0, 7}},
        {"::2:3:4:5:6:7", {0, 0, 2, 3, 4, 5, 6, 7}},
        {"0000:00:0:ffff::", {0, 0, 0, 0xFFFF, 0, 0, 0, 0}},
    };
    for (const auto &[text, groups] : usual) {
        SCOPED_TRACE(text);
        Ipv6Address narrow{~0ull, ~0ull}, wide{~0ull, ~0ull};
        ASSERT_TRUE(ReadPlainIpv6A(text, narrow));
        ASSERT_TRUE(ReadPlainIpv6W(Widen(text).c_str(), wide));
        ExpectGroups(narrow, groups);
        ExpectGroups(wide, groups);
    }
    // Each left to the general readers, whatever they make of it.
    const char *const others[] = {
        // Too few or too many colons.
        "",
        ":",
        "1:2",
        "1:2:3:4:5:6:7:8:9",
        "::1:2:3:4:5:6:7",
        // A second pair, three colons in a row, a lone colon at either end.
        ":::",
        "1:::2",
        "1::2::3",
        ":1:2",
        "1:2:",
        ":1::",
        "::1:",
        // Groups only the general readers read.
        "12345::",
        "00000::",
        "::ffff:1.2.3.4",
        " 1::",
        "1:: ",
        "0x1::",
        "+1::",
        "g:h:i",
        "1.2.3.4",
    };
    for (const char *other : others) {
        SCOPED_TRACE(other);
        Ipv6Address number{5, 6};
        EXPECT_FALSE(ReadPlainIpv6A(other, number));
        EXPECT_FALSE(ReadPlainIpv6W(Widen(other).c_str(), number));
        EXPECT_EQ(number.low, 5u);
        EXPECT_EQ(number.high, 6u);
    }
}

// Texts the IPv6 test would reject still reach the reader from careless
// callers; it must stay inside the text and the eight groups, and the tail
// must never reach group 7, which belongs to the head.
TEST(AddressTextStrToIpv6, MalformedTextStaysInBounds)
{
    const Ipv6Case cases[] = {
        {"1::2:3:4:5:6:7:8:9", {1, 3, 4, 5, 6, 7, 8, 9}},
        {"::1:2:3:4:5:6:7:8:9", {0, 3, 4, 5, 6, 7, 8, 9}},
        {"::1:2:3:4:5:6:7.8.9.10", {0, 2, 3, 4, 5, 6, 0x0708, 0x090A}},
        {":::", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"1::2:", {1, 0, 0, 0, 0, 0, 2, 0}},
    };
    for (const auto &[text, groups] : cases) {
        SCOPED_TRACE(text);
        Ipv6Address number{};
        ExpectGroups(*StrToIpv6A(&number, text), groups);
    }
    // Head and tail overlap when there are too many groups; each stays in range.
    Ipv6Address number{};
    StrToIpv6W(&number, Widen("1:2:3:4:5:6:7:8:9::a:b:c:d:e:f:1:2").c_str());
    EXPECT_EQ(Group(number, 7), 1);
    EXPECT_EQ(Group(number, 0), 2);

    Ipv6Address untouched{5, 6};
    EXPECT_EQ(StrToIpv6A(&untouched, nullptr), &untouched);
    EXPECT_EQ(untouched.high, 0u);
    EXPECT_EQ(untouched.low, 0u);
}

TEST(AddressTextFixedWidth, PaddedIpv4)
{
    char out[kPaddedIpv4Size];
    FormatPaddedIpv4(0, out);
    EXPECT_STREQ(out, "000.000.000.000");
    FormatPaddedIpv4(0x0A000001, out);
    EXPECT_STREQ(out, "010.000.000.001");
    FormatPaddedIpv4(0xFFFFFFFF, out);
    EXPECT_STREQ(out, "255.255.255.255");
}

TEST(AddressTextFixedWidth, ByteOrderIsNumericOrder)
{
    const uint32_t ips[] = {0, 0x09000000, 0x0A000000, 0x0A0000FF, 0x0A000100, 0x64000000, 0xFFFFFFFF};
    const uint64_t prefixes[] = {0, 0xF, 0x10, 0xFFFF, 0x10000, 0x20010DB8000000FF, ~0ull};
    for (std::size_t i = 1; i < std::size(ips); ++i) {
        char lower[kPaddedIpv4Size], upper[kPaddedIpv4Size];
        FormatPaddedIpv4(ips[i - 1], lower);
        FormatPaddedIpv4(ips[i], upper);
        EXPECT_LT(std::strcmp(lower, upper), 0) << lower << " " << upper;
    }
    for (std::size_t i = 1; i < std::size(prefixes); ++i) {
        char lower[kIpv6PrefixSize], upper[kIpv6PrefixSize];
        FormatIpv6Prefix(prefixes[i - 1], lower);
        FormatIpv6Prefix(prefixes[i], upper);
        EXPECT_LT(std::strcmp(lower, upper), 0) << lower << " " << upper;
    }
}

TEST(AddressTextFixedWidth, Ipv6PrefixIsUpperCaseGroups7To4)
{
    char out[kIpv6PrefixSize];
    FormatIpv6Prefix(0x20010DB80000ABCD, out);
    EXPECT_STREQ(out, "20010DB80000ABCD");
    FormatIpv6Prefix(0, out);
    EXPECT_STREQ(out, "0000000000000000");
}

TEST(AddressTextLstrcnt, CountsEveryLthCharacterInTheSet)
{
    const struct {
        const char *text;
        const char *set;
        std::size_t expected;
    } cases[] = {
        {"a:b::c", ":", 3}, {"", ":", 0},      {"a:b", "", 0},    {"1.2.3", ".:", 0},
        {"1.2:3", ":.", 0}, {".a:b", ".:", 2}, {"::::", "::", 2}, {"x:", "x:", 1},
    };
    for (const auto &[text, set, expected] : cases) {
        SCOPED_TRACE(std::string(text) + " / " + set);
        EXPECT_EQ(lstrcntA(text, set), expected);
        EXPECT_EQ(lstrcntW(Widen(text).c_str(), Widen(set).c_str()), expected);
    }
    EXPECT_EQ(lstrcntA(nullptr, ":"), 0u);
    EXPECT_EQ(lstrcntA("a:b", nullptr), 0u);
    EXPECT_EQ(lstrcntW(Widen("a:b").c_str(), nullptr), 0u);
}

// A step of three from position 0 lands at 3, beyond the terminator at 2;
// the colons placed there must not be counted.
TEST(AddressTextLstrcnt, StepOverTerminatorStopsAtIt)
{
    const char narrow[] = {'a', ':', '\0', ':', ':', ':', '\0'};
    const tw_wchar_t wide[] = {'a', ':', '\0', ':', ':', ':', '\0'};
    EXPECT_EQ(lstrcntA(narrow, ":xy"), 0u);
    EXPECT_EQ(lstrcntW(wide, Widen(":xy").c_str()), 0u);
}

TEST(AddressTextLstrrchrpos, LastMatchBeforeEnd)
{
    const std::string text = "a:b::c";
    const WideText wide = Widen(text);
    const char *a = text.c_str();
    const tw_wchar_t *w = wide.c_str();
    EXPECT_EQ(lstrrchrposA(a, ':', a + text.size()), a + 4);
    EXPECT_EQ(lstrrchrposW(w, ':', w + wide.size()), w + 4);
    EXPECT_EQ(lstrrchrposA(a, ':', a + 4), a + 3);
    EXPECT_EQ(lstrrchrposA(a, 'a', a + 1), a);
    EXPECT_EQ(lstrrchrposW(w, 'a', w + 1), w);
    EXPECT_EQ(lstrrchrposA(a, ':', a + 1), nullptr);
    EXPECT_EQ(lstrrchrposA(a, ':', a), nullptr);
    EXPECT_EQ(lstrrchrposW(w, ':', w), nullptr);
}

// The narrow form sees byte 0xFF as -1; the wide form sees unit 0xFFFF as 65535.
TEST(AddressTextLstrrchrpos, NarrowBytesAreSignedWideUnitsUnsigned)
{
    const char narrow[] = "x\xFFy";
    const tw_wchar_t wide[] = {'x', 0xFFFF, 'y', 0};
    EXPECT_EQ(lstrrchrposA(narrow, -1, narrow + 3), narrow + 1);
    EXPECT_EQ(lstrrchrposA(narrow, 0xFF, narrow + 3), nullptr);
    EXPECT_EQ(lstrrchrposW(wide, 0xFFFF, wide + 3), wide + 1);
    EXPECT_EQ(lstrrchrposW(wide, -1, wide + 3), nullptr);
}

// What a person types or pastes into a box, read into the text the address
// readers take, or refused as no address at all.
TEST(TypedAddress, BlanksFullWidthAndBracketsAreReadAndTheRestRefused)
{
    const auto utf8 = [](std::u16string_view text) {
        const auto *units = reinterpret_cast<const tw_wchar_t *>(text.data());
        const int n = wideToMultiByte(CP_UTF8, units, static_cast<int>(text.size()), nullptr, 0);
        std::string out(static_cast<std::size_t>(n), '\0');
        wideToMultiByte(CP_UTF8, units, static_cast<int>(text.size()), out.data(), n);
        return out;
    };
    const struct {
        const char16_t *typed;
        const char *folded;  // null: refused
    } cases[] = {
        {u"8.8.8.8", "8.8.8.8"},
        {u" 8.8.8.8 ", "8.8.8.8"},
        {u"\t\u3000\u00A08.8.8.8\r\n", "8.8.8.8"},
        {u"１．２．３．４", "1.2.3.4"},
        {u"1。2。3。4", "1.2.3.4"},
        {u"２４０ｅ：：１", "240e::1"},
        {u"２００１：ＤＢ８：：ｆ", "2001:DB8::f"},
        {u"[2001:db8::1]", "2001:db8::1"},
        {u" [::1] ", "::1"},
        {u"2001:db8::/48", "2001:db8::/48"},
        {u"[1.2.3.4]", nullptr},
        {u"[[::1]]", nullptr},
        {u"[::1", nullptr},
        {u"1.2.3.4 5.6.7.8", nullptr},
        {u"8.8.8.8\n1.1.1.1", nullptr},
        {u"::中国", nullptr},
        {u"1.2.3.4%eth0", nullptr},
        {u"", nullptr},
        {u" \u3000 ", nullptr},
    };
    for (const auto &c : cases) {
        const std::string typed = utf8(c.typed);
        const std::optional<std::string> folded = FoldTypedAddress(c.typed);
        EXPECT_EQ(folded.has_value(), c.folded != nullptr) << typed;
        if (folded && c.folded) {
            EXPECT_EQ(*folded, c.folded);
        }
        EXPECT_EQ(FoldTypedAddressUtf8(typed), folded) << typed;
    }
    EXPECT_EQ(FoldTypedAddressUtf8("\xFF"
                                   "8.8.8.8"),
              std::nullopt)
        << "bytes that are no UTF-8";
}

}  // namespace
}  // namespace tarnwell
