#include "codepage.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwell {
namespace {

// Both directions through the size query first, so every conversion below
// also checks that the query and the conversion agree.
std::u16string toWide(unsigned codePage, std::string_view narrow) {
    int size = multiByteToWide(codePage, narrow.data(), static_cast<int>(narrow.size()), nullptr, 0);
    std::u16string wide(static_cast<std::size_t>(size), u'\0');
    EXPECT_EQ(multiByteToWide(codePage, narrow.data(), static_cast<int>(narrow.size()), wide.data(), size), size);
    return wide;
}

std::string toNarrow(unsigned codePage, std::u16string_view wide) {
    int size = wideToMultiByte(codePage, wide.data(), static_cast<int>(wide.size()), nullptr, 0);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    EXPECT_EQ(wideToMultiByte(codePage, wide.data(), static_cast<int>(wide.size()), narrow.data(), size), size);
    return narrow;
}

struct Pair {
    unsigned codePage;
    std::string_view narrow;
    std::u16string_view wide;
};

// Known codes from the standards, covering the two-byte table, the four-byte
// runs below U+10000 and the linear four-byte codes beyond it.
const Pair kPairs[] = {
    {CP_UTF8, "\xE7\xBA\xAF\xE7\x9C\x9F\xE7\xBD\x91\xE7\xBB\x9C", u"纯真网络"},
    {CP_UTF8, "\xE6\x9C\xAA\xE7\x9F\xA5\xE6\x95\xB0\xE6\x8D\xAE", u"未知数据"},
    {CP_UTF8, "a\xC3\xA9\xEF\xBF\xBF", u"a\u00E9\uFFFF"},
    {CP_UTF8, "\xF0\x90\x80\x80\xF0\xA0\x80\x80\xF4\x8F\xBF\xBF", u"\U00010000\U00020000\U0010FFFF"},
    {CP_GB18030, "\xB4\xBF\xD5\xE6\xCD\xF8\xC2\xE7", u"纯真网络"},
    {CP_GB18030, "\xCE\xB4\xD6\xAA\xCA\xFD\xBE\xDD", u"未知数据"},
    {CP_GB18030, "a\xA8\xA6\xA2\xE3\xA6\xD9", u"a\u00E9\u20AC\uFE10"},
    {CP_GB18030, "\x81\x30\x81\x30\x81\x30\x84\x36\x81\x35\xF4\x37\x84\x31\xA4\x39", u"\u0080\u00A5\uE7C7\uFFFF"},
    {CP_GB18030, "\x90\x30\x81\x30\x95\x32\x82\x36\xE3\x32\x9A\x35", u"\U00010000\U00020000\U0010FFFF"},
    // A two-byte code that stands for a character beyond the BMP.
    {CP_GB18030, "\xFE\x51", u"\U00020087"},
};

TEST(CodepageRoundTrip, KnownTextsBothWays) {
    for (const Pair &pair : kPairs) {
        SCOPED_TRACE(::testing::Message() << pair.codePage << " " << std::string(pair.narrow));
        EXPECT_EQ(toWide(pair.codePage, pair.narrow), pair.wide);
        EXPECT_EQ(toNarrow(pair.codePage, pair.wide), pair.narrow);
    }
}

TEST(CodepageRoundTrip, TerminatedSourceConvertsAndCountsTheTerminator) {
    for (const Pair &pair : kPairs) {
        std::string narrow(pair.narrow);
        std::u16string wide(pair.wide);
        std::vector<tw_wchar_t> wideOut(wide.size() + 1, u'x');
        std::vector<char> narrowOut(narrow.size() + 1, 'x');
        int wideSize = static_cast<int>(wideOut.size());
        int narrowSize = static_cast<int>(narrowOut.size());
        EXPECT_EQ(multiByteToWide(pair.codePage, narrow.c_str(), -1, nullptr, 0), wideSize);
        ASSERT_EQ(multiByteToWide(pair.codePage, narrow.c_str(), -1, wideOut.data(), wideSize), wideSize);
        EXPECT_EQ(std::u16string(wideOut.data()), wide);
        EXPECT_EQ(wideToMultiByte(pair.codePage, wide.c_str(), -1, nullptr, 0), narrowSize);
        ASSERT_EQ(wideToMultiByte(pair.codePage, wide.c_str(), -1, narrowOut.data(), narrowSize), narrowSize);
        EXPECT_EQ(std::string(narrowOut.data()), narrow);
    }
}

TEST(CodepageRoundTrip, ExplicitLengthKeepsZerosAndAddsNoTerminator) {
    for (unsigned codePage : {CP_UTF8, CP_GB18030}) {
        using namespace std::string_view_literals;
        tw_wchar_t wide[4] = {u'x', u'x', u'x', u'x'};
        EXPECT_EQ(multiByteToWide(codePage, "a\0b", 3, wide, 4), 3);
        EXPECT_EQ(std::u16string_view(wide, 4), u"a\0bx"sv);
        char narrow[4] = {'x', 'x', 'x', 'x'};
        EXPECT_EQ(wideToMultiByte(codePage, u"a\0b", 3, narrow, 4), 3);
        EXPECT_EQ(std::string_view(narrow, 4), "a\0bx"sv);
    }
}

// One U+FFFD for each longest prefix that could have begun a character;
// the byte that breaks a sequence is read again on its own.
TEST(CodepageInvalid, SequencesBecomeReplacementCharacters) {
    const Pair cases[] = {
        {CP_UTF8, "\x80" "a", u"\uFFFDa"},
        {CP_UTF8, "\xC0\xAF", u"\uFFFD\uFFFD"},                  // overlong
        {CP_UTF8, "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},        // encoded surrogate
        {CP_UTF8, "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {CP_UTF8, "\xE7\xBA" "a", u"\uFFFDa"},
        {CP_UTF8, "a\xF0\xA0\x80", u"a\uFFFD"},                  // cut short by the end
        {CP_UTF8, "\xFF\xFE", u"\uFFFD\uFFFD"},
        {CP_GB18030, "\x80\xFF", u"\uFFFD\uFFFD"},
        {CP_GB18030, "\x81 ", u"\uFFFD "},
        {CP_GB18030, "\x81\x30 ", u"\uFFFD "},
        {CP_GB18030, "\x81\x30\x81 ", u"\uFFFD "},
        {CP_GB18030, "a\x81\x30\x81", u"a\uFFFD"},               // cut short by the end
        {CP_GB18030, "\xB4", u"\uFFFD"},
        {CP_GB18030, "\x84\x31\x82\x36", u"\uFFFD"},             // unassigned below U+10000
        {CP_GB18030, "\xE3\x32\x9A\x36\xFE\x39\xFE\x39", u"\uFFFD\uFFFD"},  // past U+10FFFF
    };
    for (const Pair &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.codePage << " " << ::testing::PrintToString(std::string(c.narrow)));
        EXPECT_EQ(toWide(c.codePage, c.narrow), c.wide);
    }
}

TEST(CodepageInvalid, UnpairedSurrogatesAndMissingCharacters) {
    const Pair cases[] = {
        {CP_UTF8, "\xEF\xBF\xBD" "a\xEF\xBF\xBD", u"\xD800" "a\xDC00"},
        {CP_UTF8, "\xEF\xBF\xBD", u"\xDBFF"},  // high surrogate at the end
        {CP_GB18030, "\x84\x31\xA4\x37" "a\x84\x31\xA4\x37", u"\xD800" "a\xDC00"},
        // Private-use code points that GB18030-2022 gave up to standard characters.
        {CP_GB18030, "a?b", u"a\uE78Db"},
    };
    for (const Pair &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.codePage << " " << ::testing::PrintToString(std::string(c.narrow)));
        EXPECT_EQ(toNarrow(c.codePage, c.wide), c.narrow);
    }
}

// A destination filled with a canary, of which only [0, capacity) may change.
template <typename Unit>
struct Guarded {
    static constexpr Unit kCanary = static_cast<Unit>(0x7F);
    explicit Guarded(int capacity) : capacity(capacity), units(static_cast<std::size_t>(capacity) + 8, kCanary) {}
    bool guardIntact() const {
        for (std::size_t i = static_cast<std::size_t>(capacity); i < units.size(); ++i)
            if (units[i] != kCanary)
                return false;
        return true;
    }
    int capacity;
    std::vector<Unit> units;
};

TEST(CodepageTruncation, WideKeepsLongestWholePrefixAndTerminates) {
    struct Case {
        unsigned codePage;
        std::string_view narrow;
        int capacity;
        std::u16string_view expected;
    };
    const Case cases[] = {
        {CP_UTF8, "\xE7\xBA\xAF\xE7\x9C\x9F\xE7\xBD\x91", 3, u"纯真"},
        {CP_UTF8, "\xE7\xBA\xAF\xE7\x9C\x9F\xE7\xBD\x91", 1, u""},
        {CP_UTF8, "a\xF0\xA0\x80\x80", 2, u"a"},  // the pair is not split
        {CP_UTF8, "a\xF0\xA0\x80\x80", 3, u"a"},  // the pair fits, the terminator does not
        {CP_GB18030, "\xB4\xBF\xD5\xE6\xCD\xF8", 3, u"纯真"},
        {CP_GB18030, "a\x95\x32\x82\x36", 3, u"a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.codePage << " capacity " << c.capacity);
        std::string source(c.narrow);
        Guarded<tw_wchar_t> out(c.capacity);
        EXPECT_EQ(multiByteToWide(c.codePage, source.c_str(), -1, out.units.data(), c.capacity), 0);
        EXPECT_EQ(std::u16string(out.units.data()), c.expected);
        EXPECT_TRUE(out.guardIntact());
    }
}

TEST(CodepageTruncation, NarrowKeepsLongestWholePrefixAndTerminates) {
    struct Case {
        unsigned codePage;
        std::u16string_view wide;
        int capacity;
        std::string_view expected;
    };
    const Case cases[] = {
        {CP_UTF8, u"纯真网", 9, "\xE7\xBA\xAF\xE7\x9C\x9F"},  // all but the terminator fits
        {CP_UTF8, u"纯真网", 8, "\xE7\xBA\xAF\xE7\x9C\x9F"},
        {CP_UTF8, u"纯真网", 3, ""},
        {CP_UTF8, u"a\U00020000", 5, "a"},
        {CP_GB18030, u"纯真网", 6, "\xB4\xBF\xD5\xE6"},
        {CP_GB18030, u"a\u00A5", 5, "a"},
        {CP_GB18030, u"a", 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.codePage << " capacity " << c.capacity);
        std::u16string source(c.wide);
        Guarded<char> out(c.capacity);
        EXPECT_EQ(wideToMultiByte(c.codePage, source.c_str(), -1, out.units.data(), c.capacity), 0);
        EXPECT_EQ(std::string(out.units.data()), c.expected);
        EXPECT_TRUE(out.guardIntact());
    }
}

TEST(CodepageTruncation, ExactFitWithExplicitLengthSucceedsWithoutTerminator) {
    Guarded<tw_wchar_t> wide(2);
    EXPECT_EQ(multiByteToWide(CP_GB18030, "\xB4\xBF\xD5\xE6", 4, wide.units.data(), 2), 2);
    EXPECT_EQ(std::u16string_view(wide.units.data(), 2), u"纯真");
    EXPECT_TRUE(wide.guardIntact());
    Guarded<char> narrow(4);
    EXPECT_EQ(wideToMultiByte(CP_GB18030, u"纯真", 2, narrow.units.data(), 4), 4);
    EXPECT_EQ(std::string_view(narrow.units.data(), 4), "\xB4\xBF\xD5\xE6");
    EXPECT_TRUE(narrow.guardIntact());
}

TEST(CodepageFailure, RejectedCallsReturnZeroAndLeaveAnEmptyText) {
    tw_wchar_t wide[4] = {u'x', u'x', u'x', u'x'};
    char narrow[4] = {'x', 'x', 'x', 'x'};
    auto expectEmpty = [&](int wideResult, int narrowResult) {
        EXPECT_EQ(wideResult, 0);
        EXPECT_EQ(narrowResult, 0);
        EXPECT_EQ(wide[0], 0);
        EXPECT_EQ(narrow[0], 0);
        wide[0] = u'x';
        narrow[0] = 'x';
    };
    expectEmpty(multiByteToWide(1252, "abc", -1, wide, 4), wideToMultiByte(1252, u"abc", -1, narrow, 4));
    expectEmpty(multiByteToWide(CP_UTF8, nullptr, -1, wide, 4), wideToMultiByte(CP_UTF8, nullptr, -1, narrow, 4));
    expectEmpty(multiByteToWide(CP_UTF8, "abc", -2, wide, 4), wideToMultiByte(CP_UTF8, u"abc", -2, narrow, 4));
    // Like the platform calls, an empty explicit source is a failure.
    expectEmpty(multiByteToWide(CP_UTF8, "abc", 0, wide, 4), wideToMultiByte(CP_UTF8, u"abc", 0, narrow, 4));
    EXPECT_EQ(multiByteToWide(1252, "abc", -1, nullptr, 0), 0);
}

TEST(CodepageTruncation, SizeQueryIgnoresTheDestinationWhenCapacityIsZero) {
    tw_wchar_t wide[1] = {u'x'};
    char narrow[1] = {'x'};
    EXPECT_EQ(multiByteToWide(CP_UTF8, "\xE7\xBA\xAF" "a", -1, wide, 0), 3);
    EXPECT_EQ(wideToMultiByte(CP_GB18030, u"a\u00A5", -1, narrow, 0), 6);
    EXPECT_EQ(wide[0], u'x');
    EXPECT_EQ(narrow[0], 'x');
}

TEST(CodepageWholeCharPrefix, CutsBeforeASplitCharacter) {
    struct Case {
        unsigned codePage;
        std::string_view text;
        std::size_t maxLen;
        std::size_t expected;
    };
    const std::string_view utf8 = "a\xE7\xBA\xAF\xF0\xA0\x80\x80";
    const std::string_view gb = "\xB4\xBF" "a\x81\x30\x84\x36\xD5\xE6";
    const Case cases[] = {
        {CP_UTF8, utf8, 0, 0},  {CP_UTF8, utf8, 1, 1},  {CP_UTF8, utf8, 3, 1},
        {CP_UTF8, utf8, 4, 4},  {CP_UTF8, utf8, 7, 4},  {CP_UTF8, utf8, 8, 8},
        {CP_UTF8, "\xE7\xBA" "a", 3, 3},  // an invalid sequence counts as its own character
        {CP_GB18030, gb, 1, 0}, {CP_GB18030, gb, 2, 2}, {CP_GB18030, gb, 3, 3},
        {CP_GB18030, gb, 4, 3}, {CP_GB18030, gb, 6, 3}, {CP_GB18030, gb, 7, 7},
        {CP_GB18030, gb, 8, 7}, {CP_GB18030, gb, 9, 9},
        // Scanning from the start tells a trail byte from a lead byte.
        {CP_GB18030, "\xB4\xB4\xB4", 3, 2},
        {CP_GB18030, "\x81 ", 2, 2},
        {1252, "\xE7\xBA\xAF", 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.codePage << " maxLen " << c.maxLen);
        EXPECT_EQ(wholeCharPrefix(c.codePage, c.text.data(), c.maxLen), c.expected);
    }
}

// Code page 0 follows LC_CTYPE; each test restores the locale it found.
class CodepageLocale : public ::testing::Test {
protected:
    void SetUp() override { saved_ = std::setlocale(LC_CTYPE, nullptr); }
    void TearDown() override { std::setlocale(LC_CTYPE, saved_.c_str()); }

    void useLocale(const char *name) {
        if (!std::setlocale(LC_CTYPE, name))
            GTEST_SKIP() << "locale " << name << " is not installed";
    }

private:
    std::string saved_;
};

TEST_F(CodepageLocale, CLocaleReadsAndWritesUtf8) {
    useLocale("C");
    EXPECT_EQ(toWide(CP_ACP, "\xE7\xBA\xAF\xE7\x9C\x9F\x80"), u"纯真\uFFFD");
    EXPECT_EQ(toNarrow(CP_ACP, u"纯真"), "\xE7\xBA\xAF\xE7\x9C\x9F");
    EXPECT_EQ(wholeCharPrefix(CP_ACP, "\xE7\xBA\xAF\xE7\x9C\x9F", 5), 3u);
}

TEST_F(CodepageLocale, Gb18030LocaleUsesTheGb18030Codec) {
    useLocale("zh_CN.GB18030");
    if (IsSkipped())
        return;
    EXPECT_EQ(toWide(CP_ACP, "\xCE\xB4\xD6\xAA\x90\x30\x81\x30"), u"未知\U00010000");
    EXPECT_EQ(toNarrow(CP_ACP, u"未知\U00010000"), "\xCE\xB4\xD6\xAA\x90\x30\x81\x30");
    EXPECT_EQ(wholeCharPrefix(CP_ACP, "\xCE\xB4\xD6\xAA", 3), 2u);
}

TEST_F(CodepageLocale, OtherCodesetsGoThroughIconv) {
    useLocale("en_US.ISO-8859-1");
    if (IsSkipped())
        return;
    EXPECT_EQ(toWide(CP_ACP, "caf\xE9"), u"café");
    EXPECT_EQ(toNarrow(CP_ACP, u"café纯\U00020000"), "caf\xE9??");
    EXPECT_EQ(wholeCharPrefix(CP_ACP, "caf\xE9", 3), 3u);
    Guarded<char> narrow(4);
    EXPECT_EQ(wideToMultiByte(CP_ACP, u"café", -1, narrow.units.data(), 4), 0);
    EXPECT_EQ(std::string(narrow.units.data()), "caf");
    EXPECT_TRUE(narrow.guardIntact());
}

}  // namespace
}  // namespace tarnwell
