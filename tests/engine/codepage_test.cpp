/*
 * Checks the engine's text conversions in both directions: known texts, malformed input, results
 * cut to a small destination, rejected calls and the search for a whole-character prefix. toWide
 * and toNarrow convert with an explicit length into a string sized by the engine's own query, so
 * they serve where nothing has to be cut. Tests about terminators and cuts call multiByteToWide
 * and wideToMultiByte directly, with Guarded buffers where a write past the capacity must show.
 * Outside Windows, the last tests switch LC_CTYPE, which the whole process shares, and put it back
 * afterwards.
 */
#include "codepage.h"
#include "wide_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwell {
namespace {

// Both directions through the size query first, so every conversion below
// also checks that the query and the conversion agree.
tarnwell::WideString toWide(unsigned codePage, std::string_view narrow)
{
    // The explicit length means that no terminator is counted, so size is exactly the text's
    // length. An empty or rejected source gives 0, which makes the second call below another size
    // query that returns 0 as well, and the result an empty string.
    int size = multiByteToWide(codePage, narrow.data(), static_cast<int>(narrow.size()), nullptr, 0);
    tarnwell::WideString wide(static_cast<std::size_t>(size), TW_TEXT('\0'));
    EXPECT_EQ(multiByteToWide(codePage, narrow.data(), static_cast<int>(narrow.size()), wide.data(), size), size);
    return wide;
}

// Mirror of toWide. A text that needs a terminator in the destination cannot be tested through it,
// because the buffer has room for the converted bytes alone.
std::string toNarrow(unsigned codePage, tarnwell::WideStringView wide)
{
    int size = wideToMultiByte(codePage, wide.data(), static_cast<int>(wide.size()), nullptr, 0);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    EXPECT_EQ(wideToMultiByte(codePage, wide.data(), static_cast<int>(wide.size()), narrow.data(), size), size);
    return narrow;
}

// One text in both forms. Which member is the source depends on the test: the round trips use
// both, the malformed-input tests one. A view made from a plain literal ends at its first zero, so
// a text with embedded zeros would need the sv suffix.
struct Pair {
    unsigned codePage;
    std::string_view narrow;
    tarnwell::WideStringView wide;
};

// Known codes from the standards, covering the two-byte table, the four-byte
// runs below U+10000 and the linear four-byte codes beyond it.
const Pair kPairs[] = {
    {CP_UTF8, "\xE7\xBA\xAF\xE7\x9C\x9F\xE7\xBD\x91\xE7\xBB\x9C", TW_TEXT("纯真网络")},
    {CP_UTF8, "\xE6\x9C\xAA\xE7\x9F\xA5\xE6\x95\xB0\xE6\x8D\xAE", TW_TEXT("未知数据")},
    {CP_UTF8, "a\xC3\xA9\xEF\xBF\xBF", TW_TEXT("a\u00E9\uFFFF")},
    {CP_UTF8, "\xF0\x90\x80\x80\xF0\xA0\x80\x80\xF4\x8F\xBF\xBF", TW_TEXT("\U00010000\U00020000\U0010FFFF")},
    {CP_GB18030, "\xB4\xBF\xD5\xE6\xCD\xF8\xC2\xE7", TW_TEXT("纯真网络")},
    {CP_GB18030, "\xCE\xB4\xD6\xAA\xCA\xFD\xBE\xDD", TW_TEXT("未知数据")},
    {CP_GB18030, "a\xA8\xA6\xA2\xE3", TW_TEXT("a\u00E9\u20AC")},
    {CP_GB18030, "\x81\x30\x81\x30\x81\x30\x84\x36\x81\x35\xF4\x37\x84\x31\xA4\x39",
     TW_TEXT("\u0080\u00A5\uE7C7\uFFFF")},
    {CP_GB18030, "\x90\x30\x81\x30\x95\x32\x82\x36\xE3\x32\x9A\x35", TW_TEXT("\U00010000\U00020000\U0010FFFF")},
    // Where code page 54936 reads codes otherwise than later editions of the
    // standard: private-use code points for these two-byte codes, and the
    // standard characters at their linear four-byte codes.
    {CP_GB18030, "\xA6\xD9\xFE\x59\xFE\x51", TW_TEXT("\uE78D\uE81E\uE816")},
    {CP_GB18030, "\x84\x31\x82\x36\x82\x35\x90\x37\x95\x32\x90\x31", TW_TEXT("\uFE10\u9FB4\U00020087")},
};

TEST(CodepageRoundTrip, KnownTextsBothWays)
{
    for (const Pair &pair : kPairs) {
        SCOPED_TRACE(::testing::Message() << pair.codePage << " " << std::string(pair.narrow));
        // The first two checks go through the size query and a caller's buffer, the next two
        // through the calls that return a whole string, so a difference between the two interfaces
        // shows up here for the same text.
        EXPECT_EQ(toWide(pair.codePage, pair.narrow), pair.wide);
        EXPECT_EQ(toNarrow(pair.codePage, pair.wide), pair.narrow);
        EXPECT_EQ(NarrowToWide(pair.codePage, pair.narrow), pair.wide);
        EXPECT_EQ(WideToNarrow(pair.codePage, pair.wide), pair.narrow);
    }
}

// The whole-text conversions the programs use: every byte or unit, zeros
// and invalid sequences included, and nothing for a code page the engine
// cannot convert.
TEST(CodepageWholeText, ConvertsEveryUnitOrNothing)
{
    using namespace std::string_view_literals;
    // The sv suffix keeps the zero inside the text. Six bytes become five units: a, zero, the pair
    // C3 A9 as one character, FF as one U+FFFD, and z, which the invalid byte does not swallow.
    EXPECT_EQ(NarrowToWide(CP_UTF8, "a\0\xC3\xA9\xFFz"sv), TW_TEXT("a\0\u00E9\uFFFDz"sv));
    EXPECT_EQ(WideToNarrow(CP_UTF8, TW_TEXT("a\0\u00E9"sv)), "a\0\xC3\xA9"sv);
    // The lone surrogate is written as the code of U+FFFD, 84 31 A4 37, after A8 A6 for the first
    // character.
    EXPECT_EQ(WideToNarrow(CP_GB18030, TW_TEXT("\u00E9\xD800"sv)), "\xA8\xA6\x84\x31\xA4\x37"sv);
    EXPECT_EQ(NarrowToWide(CP_UTF8, ""), TW_TEXT(""));
    // An unsupported code page gives the same empty result as an empty source, so a caller cannot
    // tell the two apart from the returned text.
    EXPECT_EQ(NarrowToWide(1252, "abc"), TW_TEXT(""));
    EXPECT_EQ(WideToNarrow(1252, TW_TEXT("abc")), "");
}

// Every code GB18030 assigns below U+10000 decodes to one character that
// encodes back to it, and every character of the BMP has a code.
TEST(CodepageRoundTrip, EveryGb18030CodeOfTheBmpBothWays)
{
    // Lists candidates by structure, assigned or not: 126 lead bytes by 190 trail bytes make 23940
    // two-byte codes, and the four-byte loops add 4 * 10 * 126 * 10 = 50400. Single bytes are left
    // out.
    std::vector<std::string> codes;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail)
            if (trail != 0x7F)
                codes.push_back({static_cast<char>(lead), static_cast<char>(trail)});
    // Lead bytes 81 to 84 hold the four-byte codes below U+10000; those from 90 up, beyond it, are
    // sampled in kPairs instead.
    for (int b1 = 0x81; b1 <= 0x84; ++b1)
        for (int b2 = 0x30; b2 <= 0x39; ++b2)
            for (int b3 = 0x81; b3 <= 0xFE; ++b3)
                for (int b4 = 0x30; b4 <= 0x39; ++b4)
                    codes.push_back(
                        {static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3), static_cast<char>(b4)});
    // Indexed by code unit; set once a code has decoded to that character and come back unchanged.
    std::vector<bool> seen(0x10000);
    int failures = 0;
    for (const std::string &code : codes) {
        const tarnwell::WideString wide = toWide(CP_GB18030, code);
        // A decoded U+FFFD marks an unassigned code, except for 84 31 A4 37, which is the real
        // code of U+FFFD and has to pass the round trip like the others.
        if (wide == TW_TEXT("\uFFFD") && code != "\x84\x31\xA4\x37")
            continue;  // unassigned
        // The size test comes first so that wide[0] is read only for a single unit. A character
        // already seen counts as a failure, since two codes for it could not both come back from
        // themselves.
        const bool oneCharacter = wide.size() == 1 && !seen[wide[0]];
        if (!oneCharacter || toNarrow(CP_GB18030, wide) != code) {
            ADD_FAILURE() << ::testing::PrintToString(code) << " does not come back from itself";
            // One wrong table offset could break thousands of codes, so the test gives up after
            // ten reports. The loop over code points below goes on with the same counter.
            if (++failures == 10)
                return;
            // Leaves seen unset, so a character whose code failed here is reported again below
            // unless another code yields it.
            continue;
        }
        seen[wide[0]] = true;
    }
    // Starts at 0x80 because the list holds no single-byte codes, and skips the surrogates, which
    // are not characters. The increment stands last in the condition, so it counts missing
    // characters alone, and reports stop once the shared total passes ten.
    for (unsigned cp = 0x80; cp < 0x10000; ++cp)
        if ((cp < 0xD800 || cp > 0xDFFF) && !seen[cp] && ++failures <= 10)
            ADD_FAILURE() << "U+" << std::hex << cp << " has no code";
}

// With a length of -1 the source is read up to its zero, and the zero is converted and counted
// too: four Chinese characters give a wide size of 5 and a UTF-8 size of 13.
TEST(CodepageRoundTrip, TerminatedSourceConvertsAndCountsTheTerminator)
{
    for (const Pair &pair : kPairs) {
        std::string narrow(pair.narrow);
        tarnwell::WideString wide(pair.wide);
        // Prefilled with 'x' so that a terminator found in the result must have been written by
        // the conversion.
        std::vector<tw_wchar_t> wideOut(wide.size() + 1, TW_TEXT('x'));
        std::vector<char> narrowOut(narrow.size() + 1, 'x');
        int wideSize = static_cast<int>(wideOut.size());
        int narrowSize = static_cast<int>(narrowOut.size());
        EXPECT_EQ(multiByteToWide(pair.codePage, narrow.c_str(), -1, nullptr, 0), wideSize);
        // ASSERT rather than EXPECT: the next line reads the buffer as a terminated string and
        // would run past its end if the conversion had failed to terminate it.
        ASSERT_EQ(multiByteToWide(pair.codePage, narrow.c_str(), -1, wideOut.data(), wideSize), wideSize);
        EXPECT_EQ(tarnwell::WideString(wideOut.data()), wide);
        EXPECT_EQ(wideToMultiByte(pair.codePage, wide.c_str(), -1, nullptr, 0), narrowSize);
        ASSERT_EQ(wideToMultiByte(pair.codePage, wide.c_str(), -1, narrowOut.data(), narrowSize), narrowSize);
        EXPECT_EQ(std::string(narrowOut.data()), narrow);
    }
}

TEST(CodepageRoundTrip, ExplicitLengthKeepsZerosAndAddsNoTerminator)
{
    for (unsigned codePage : {CP_UTF8, CP_GB18030}) {
        using namespace std::string_view_literals;
        // One unit longer than the source needs. The last 'x' has to survive, which shows that an
        // explicit length gets no terminator even where there is room for one.
        tw_wchar_t wide[4] = {TW_TEXT('x'), TW_TEXT('x'), TW_TEXT('x'), TW_TEXT('x')};
        EXPECT_EQ(multiByteToWide(codePage, "a\0b", 3, wide, 4), 3);
        EXPECT_EQ(tarnwell::WideStringView(wide, 4), tarnwell::WideStringView(TW_TEXT("a\0bx"), 4));
        char narrow[4] = {'x', 'x', 'x', 'x'};
        EXPECT_EQ(wideToMultiByte(codePage, TW_TEXT("a\0b"), 3, narrow, 4), 3);
        EXPECT_EQ(std::string_view(narrow, 4), "a\0bx"sv);
    }
}

// One U+FFFD for each longest prefix that could have begun a character;
// the byte that breaks a sequence is read again on its own.
TEST(CodepageInvalid, SequencesBecomeReplacementCharacters)
{
    // Traced: E7 BA is a valid start, so with the 'a' that breaks it, it gives one U+FFFD and then
    // 'a'. ED cannot be followed by A0, so ED A0 80 gives three, one for each byte. Literals are
    // split before an 'a' because a hex escape would take it as a further digit.
    const Pair cases[] = {
        {CP_UTF8,
         "\x80"
         "a",
         TW_TEXT("\uFFFDa")},
        {CP_UTF8, "\xC0\xAF", TW_TEXT("\uFFFD\uFFFD")},                      // overlong
        {CP_UTF8, "\xED\xA0\x80", TW_TEXT("\uFFFD\uFFFD\uFFFD")},            // encoded surrogate
        {CP_UTF8, "\xF4\x90\x80\x80", TW_TEXT("\uFFFD\uFFFD\uFFFD\uFFFD")},  // past U+10FFFF
        {CP_UTF8,
         "\xE7\xBA"
         "a",
         TW_TEXT("\uFFFDa")},
        {CP_UTF8, "a\xF0\xA0\x80", TW_TEXT("a\uFFFD")},  // cut short by the end
        {CP_UTF8, "\xFF\xFE", TW_TEXT("\uFFFD\uFFFD")},
        {CP_GB18030, "\x80\xFF", TW_TEXT("\uFFFD\uFFFD")},
        {CP_GB18030, "\x81 ", TW_TEXT("\uFFFD ")},
        {CP_GB18030, "\x81\x30 ", TW_TEXT("\uFFFD ")},
        {CP_GB18030, "\x81\x30\x81 ", TW_TEXT("\uFFFD ")},
        {CP_GB18030, "a\x81\x30\x81", TW_TEXT("a\uFFFD")},  // cut short by the end
        {CP_GB18030, "\xB4", TW_TEXT("\uFFFD")},
        {CP_GB18030, "\x84\x31\xA5\x30\x85\x30\x81\x30", TW_TEXT("\uFFFD\uFFFD")},  // between the two planes' runs
        {CP_GB18030, "\xE3\x32\x9A\x36\xFE\x39\xFE\x39", TW_TEXT("\uFFFD\uFFFD")},  // past U+10FFFF
    };
    for (const Pair &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.codePage << " " << ::testing::PrintToString(std::string(c.narrow)));
        // Checked in this direction alone: a replacement character encodes as itself, so the
        // broken bytes cannot be got back.
        EXPECT_EQ(toWide(c.codePage, c.narrow), c.wide);
    }
}

TEST(CodepageInvalid, UnpairedSurrogatesBecomeReplacementCharacters)
{
    // Here wide is the source and narrow the expected result. The 'a' opens a new literal so that
    // it is not read as a digit of \xD800; joined literals take the prefix of the first, so the
    // second half is wide as well.
    const Pair cases[] = {
        {CP_UTF8,
         "\xEF\xBF\xBD"
         "a\xEF\xBF\xBD",
         TW_TEXT("\xD800") "a\xDC00"},
        {CP_UTF8, "\xEF\xBF\xBD", TW_TEXT("\xDBFF")},  // high surrogate at the end
        {CP_GB18030,
         "\x84\x31\xA4\x37"
         "a\x84\x31\xA4\x37",
         TW_TEXT("\xD800") "a\xDC00"},
    };
    for (const Pair &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.codePage << " " << ::testing::PrintToString(std::string(c.narrow)));
        EXPECT_EQ(toNarrow(c.codePage, c.wide), c.narrow);
    }
}

// A destination filled with a canary, of which only [0, capacity) may change.
template <typename Unit>
struct Guarded {
    // Not zero, so that a terminator written just past the capacity is noticed too.
    static constexpr Unit kCanary = static_cast<Unit>(0x7F);
    // Adds eight guard units behind the part the conversion may use. The name capacity inside the
    // initializers means the parameter, so the vector's size does not depend on the order of the
    // members.
    explicit Guarded(int capacity) : capacity(capacity), units(static_cast<std::size_t>(capacity) + 8, kCanary) {}
    // Looks at the guard units alone; what a conversion leaves in unused units below the capacity
    // is not checked.
    bool guardIntact() const
    {
        for (std::size_t i = static_cast<std::size_t>(capacity); i < units.size(); ++i)
            if (units[i] != kCanary)
                return false;
        return true;
    }
    int capacity;
    std::vector<Unit> units;
};

// Capacity counts units and includes the terminator. A result of 0 reports the cut, yet the buffer
// still holds a usable text, so both are checked.
TEST(CodepageTruncation, WideKeepsLongestWholePrefixAndTerminates)
{
    struct Case {
        unsigned codePage;
        std::string_view narrow;
        int capacity;
        tarnwell::WideStringView expected;
    };
    // Three characters need four units with the terminator; at capacity 3 the third gives way to
    // it and two remain. In the last case 'a' and a pair fill all three units, so the pair is
    // dropped whole and one unit stays unused.
    const Case cases[] = {
        {CP_UTF8, "\xE7\xBA\xAF\xE7\x9C\x9F\xE7\xBD\x91", 3, TW_TEXT("纯真")},
        {CP_UTF8, "\xE7\xBA\xAF\xE7\x9C\x9F\xE7\xBD\x91", 1, TW_TEXT("")},
        {CP_UTF8, "a\xF0\xA0\x80\x80", 2, TW_TEXT("a")},  // the pair is not split
        {CP_UTF8, "a\xF0\xA0\x80\x80", 3, TW_TEXT("a")},  // the pair fits, the terminator does not
        {CP_GB18030, "\xB4\xBF\xD5\xE6\xCD\xF8", 3, TW_TEXT("纯真")},
        {CP_GB18030, "a\x95\x32\x82\x36", 3, TW_TEXT("a")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.codePage << " capacity " << c.capacity);
        // A view promises no terminator, and the length of -1 below needs one.
        std::string source(c.narrow);
        Guarded<tw_wchar_t> out(c.capacity);
        EXPECT_EQ(multiByteToWide(c.codePage, source.c_str(), -1, out.units.data(), c.capacity), 0);
        EXPECT_EQ(tarnwell::WideString(out.units.data()), c.expected);
        EXPECT_TRUE(out.guardIntact());
    }
}

TEST(CodepageTruncation, NarrowKeepsLongestWholePrefixAndTerminates)
{
    struct Case {
        unsigned codePage;
        tarnwell::WideStringView wide;
        int capacity;
        std::string_view expected;
    };
    // Capacities are in bytes here. The three characters take 9 in UTF-8, so at 9 the last one
    // yields to the terminator and 6 bytes remain, the same as at 8. In GB18030, 'a' plus a
    // four-byte code fills 5, which leaves just 'a'.
    const Case cases[] = {
        {CP_UTF8, TW_TEXT("纯真网"), 9, "\xE7\xBA\xAF\xE7\x9C\x9F"},  // all but the terminator fits
        {CP_UTF8, TW_TEXT("纯真网"), 8, "\xE7\xBA\xAF\xE7\x9C\x9F"},
        {CP_UTF8, TW_TEXT("纯真网"), 3, ""},
        {CP_UTF8, TW_TEXT("a\U00020000"), 5, "a"},
        {CP_GB18030, TW_TEXT("纯真网"), 6, "\xB4\xBF\xD5\xE6"},
        {CP_GB18030, TW_TEXT("a\u00A5"), 5, "a"},
        {CP_GB18030, TW_TEXT("a"), 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.codePage << " capacity " << c.capacity);
        tarnwell::WideString source(c.wide);
        Guarded<char> out(c.capacity);
        EXPECT_EQ(wideToMultiByte(c.codePage, source.c_str(), -1, out.units.data(), c.capacity), 0);
        EXPECT_EQ(std::string(out.units.data()), c.expected);
        EXPECT_TRUE(out.guardIntact());
    }
}

// Texts that mix one-, two- and three-byte characters, at every capacity:
// the whole characters that fit come out terminated, and nothing is written
// past the capacity, however the encoder lays out its bytes.
TEST(CodepageTruncation, MixedWidthsAtEveryCapacity)
{
    const tarnwell::WideStringView texts[] = {TW_TEXT("a\u00E9\u7EAFb"), TW_TEXT("\u7EAF\u771F CZ88.NET"),
                                              TW_TEXT("\u00A5\u00A5x"), TW_TEXT("abcdefgh")};
    for (tarnwell::WideStringView text : texts) {
        const tarnwell::WideString source(text);
        // Encodes each unit by itself to learn the widths of the characters. This needs texts
        // without surrogate pairs: the halves of a pair would each become U+FFFD and spoil the
        // expected result.
        std::vector<std::string> characters;
        for (tw_wchar_t unit : source)
            characters.push_back(toNarrow(CP_UTF8, tarnwell::WideString(1, unit)));
        // The longest text takes 15 bytes and a terminator, so capacities from 16 up also cover
        // results that fit.
        for (int capacity = 1; capacity < 24; ++capacity) {
            SCOPED_TRACE(::testing::Message() << characters.size() << " characters, capacity " << capacity);
            std::string expected;
            // The strict comparison reserves a byte for the terminator, and the loop stops at the
            // first character that does not fit, even if a later one would. For the first text at
            // capacity 6, 1 + 2 bytes are kept, 3 + 3 is not below 6, and the final 'b' is not
            // pulled forward.
            for (const std::string &c : characters)
                if (expected.size() + c.size() < static_cast<std::size_t>(capacity))
                    expected += c;
                else
                    break;
            // Equal sizes mean that no character was dropped; the call then returns the byte count
            // plus the terminator, otherwise 0.
            const bool fits = expected.size() == toNarrow(CP_UTF8, source).size();
            Guarded<char> out(capacity);
            EXPECT_EQ(wideToMultiByte(CP_UTF8, source.c_str(), -1, out.units.data(), capacity),
                      fits ? static_cast<int>(expected.size()) + 1 : 0);
            EXPECT_EQ(std::string(out.units.data()), expected);
            EXPECT_TRUE(out.guardIntact());
        }
    }
}

// A lookup's two texts, converted together from arrays of 256 units (which
// the quick encoder reads in whole blocks, past the terminator), must come
// out as each text alone does: at block edges, at every width, near the
// 255 bytes that fit, with surrogates, and whatever lies behind the terminator.
TEST(CodepageRecord, BothTextsAsEachAloneConverts)
{
    auto repeat = [](tarnwell::WideStringView unit, std::size_t times) {
        tarnwell::WideString text;
        for (std::size_t i = 0; i < times; ++i)
            text += unit;
        return text;
    };
    const tarnwell::WideStringView ascii = TW_TEXT("a"), chinese = TW_TEXT("\u7EAF"), latin = TW_TEXT("\u00E9");
    // Lone surrogates as code units: a universal name may not spell them.
    const tw_wchar_t loneHigh[] = {0x7EAF, 0xD800, 'z', 0}, loneLow[] = {0xDC00, 0};
    std::vector<tarnwell::WideString> texts = {TW_TEXT(""),
                                               TW_TEXT(" CZ88.NET"),
                                               TW_TEXT("IANA\u4FDD\u7559\u5730\u5740"),
                                               TW_TEXT("\u007F\u0080\u07FF\u0800\uD7FF\uE000\uFFFF"),
                                               TW_TEXT("a\U00020000b"),
                                               loneHigh,
                                               loneLow,
                                               repeat(TW_TEXT("\u00E9a\u7EAF"), 40)};
    // Lengths just below, at and just above multiples of 8 and 16, and 255, the longest ASCII text
    // that fits. Chinese stops at 90 units, 270 bytes, which is already cut.
    for (std::size_t n : {1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 255}) {
        texts.push_back(repeat(ascii, n));
        texts.push_back(repeat(chinese, std::min<std::size_t>(n, 90)));
    }
    // 85 characters and the terminator fill the 256 bytes exactly; with 86 the last character has
    // to go.
    for (std::size_t n : {84, 85, 86})  // 252, 255 and 258 bytes
        texts.push_back(repeat(chinese, n));
    // 254 bytes fit; 256 do not, and the cut falls back to 254, leaving a byte unused.
    for (std::size_t n : {127, 128})
        texts.push_back(repeat(latin, n));
    // Whole blocks of sixteen units that end at bytes 205 to 208, then a block
    // of Chinese: around the last place where a block may still be encoded
    // whole in the 255 bytes.
    auto block = [&](std::size_t threeByte, std::size_t twoByte) {
        // Gives 16 + 2 * threeByte + twoByte bytes. The two counts together must not exceed 16, or
        // the unsigned subtraction wraps around.
        return repeat(chinese, threeByte) + repeat(latin, twoByte) + repeat(ascii, 16 - threeByte - twoByte);
    };
    // The 48 Chinese characters take 144 bytes and the ASCII block 16, so {14, 1} with its 45
    // bytes ends at 205 and {16, 0} with 48 at 208. The 48 bytes that follow end at 253 to 256:
    // the first three texts fit, and the fourth loses its last character.
    const std::pair<std::size_t, std::size_t> lastBlocks[] = {{14, 1}, {15, 0}, {15, 1}, {16, 0}};
    for (auto [threeByte, twoByte] : lastBlocks)
        texts.push_back(repeat(chinese, 48) + block(0, 0) + block(threeByte, twoByte) + repeat(chinese, 16));
    const std::size_t kUnits = TARNWELL_TEXT_CAPACITY;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Pairs each text with the next and the last with the first, so each one is converted once
        // in either position of the record.
        const tarnwell::WideString &country = texts[i], &local = texts[(i + 1) % texts.size()];
        SCOPED_TRACE(::testing::Message() << "texts " << i << " and " << (i + 1) % texts.size());
        // Behind each terminator, units that would change the result if read as text.
        std::vector<tw_wchar_t> wideCountry(kUnits, static_cast<tw_wchar_t>(0xD800)), wideLocal(kUnits, 0x7EAF);
        // The + 1 copies the terminator as well; without it the filler would be read as part of
        // the text.
        std::copy(country.c_str(), country.c_str() + country.size() + 1, wideCountry.begin());
        std::copy(local.c_str(), local.c_str() + local.size() + 1, wideLocal.begin());
        Guarded<char> narrowCountry(kUnits), narrowLocal(kUnits);
        WideRecordToMultiByte(CP_UTF8, AddressRecordW{wideCountry.data(), wideLocal.data()},
                              AddressRecordA{narrowCountry.units.data(), narrowLocal.units.data()}, kUnits);
        for (auto [text, out] : {std::pair{&country, &narrowCountry}, std::pair{&local, &narrowLocal}}) {
            Guarded<char> alone(kUnits);
            // The result is not needed: texts that are cut are compared just like those that fit,
            // and the terminated buffer shows both.
            wideToMultiByte(CP_UTF8, text->c_str(), -1, alone.units.data(), kUnits);
            EXPECT_EQ(std::string(out->units.data()), std::string(alone.units.data()));
            EXPECT_TRUE(out->guardIntact());
        }
    }
}

// The counterpart of the cut tests: a capacity equal to the converted length is enough when the
// length is explicit, because no terminator is owed. The results are therefore read as views with
// a length, not as terminated strings.
TEST(CodepageTruncation, ExactFitWithExplicitLengthSucceedsWithoutTerminator)
{
    Guarded<tw_wchar_t> wide(2);
    EXPECT_EQ(multiByteToWide(CP_GB18030, "\xB4\xBF\xD5\xE6", 4, wide.units.data(), 2), 2);
    EXPECT_EQ(tarnwell::WideStringView(wide.units.data(), 2), TW_TEXT("纯真"));
    EXPECT_TRUE(wide.guardIntact());
    Guarded<char> narrow(4);
    EXPECT_EQ(wideToMultiByte(CP_GB18030, TW_TEXT("纯真"), 2, narrow.units.data(), 4), 4);
    EXPECT_EQ(std::string_view(narrow.units.data(), 4), "\xB4\xBF\xD5\xE6");
    EXPECT_TRUE(narrow.guardIntact());
}

TEST(CodepageFailure, RejectedCallsReturnZeroAndLeaveAnEmptyText)
{
    tw_wchar_t wide[4] = {TW_TEXT('x'), TW_TEXT('x'), TW_TEXT('x'), TW_TEXT('x')};
    char narrow[4] = {'x', 'x', 'x', 'x'};
    // Both conversions have run by the time the body is entered, since they are its arguments;
    // they write to different buffers, so their order does not matter. The first units are set
    // back to 'x' at the end, so the next rejected pair must write its own zero.
    auto expectEmpty = [&](int wideResult, int narrowResult) {
        EXPECT_EQ(wideResult, 0);
        EXPECT_EQ(narrowResult, 0);
        EXPECT_EQ(wide[0], 0);
        EXPECT_EQ(narrow[0], 0);
        wide[0] = TW_TEXT('x');
        narrow[0] = 'x';
    };
    expectEmpty(multiByteToWide(1252, "abc", -1, wide, 4), wideToMultiByte(1252, TW_TEXT("abc"), -1, narrow, 4));
    expectEmpty(multiByteToWide(CP_UTF8, nullptr, -1, wide, 4), wideToMultiByte(CP_UTF8, nullptr, -1, narrow, 4));
    expectEmpty(multiByteToWide(CP_UTF8, "abc", -2, wide, 4), wideToMultiByte(CP_UTF8, TW_TEXT("abc"), -2, narrow, 4));
    // Like the platform calls, an empty explicit source is a failure.
    expectEmpty(multiByteToWide(CP_UTF8, "abc", 0, wide, 4), wideToMultiByte(CP_UTF8, TW_TEXT("abc"), 0, narrow, 4));
    EXPECT_EQ(multiByteToWide(1252, "abc", -1, nullptr, 0), 0);
}

TEST(CodepageTruncation, SizeQueryIgnoresTheDestinationWhenCapacityIsZero)
{
    // Zero capacity means a query even with a real pointer. The 'x' has to stay, as there is no
    // room even for the empty text that a rejected call leaves.
    tw_wchar_t wide[1] = {TW_TEXT('x')};
    char narrow[1] = {'x'};
    EXPECT_EQ(multiByteToWide(CP_UTF8,
                              "\xE7\xBA\xAF"
                              "a",
                              -1, wide, 0),
              3);
    // One byte for 'a', four for U+00A5 and one for the terminator.
    EXPECT_EQ(wideToMultiByte(CP_GB18030, TW_TEXT("a\u00A5"), -1, narrow, 0), 6);
    EXPECT_EQ(wide[0], TW_TEXT('x'));
    EXPECT_EQ(narrow[0], 'x');
}

// The result is the greatest length up to maxLen that ends between characters. The call is given
// no other length, so maxLen in a case must stay within its text.
TEST(CodepageWholeCharPrefix, CutsBeforeASplitCharacter)
{
    struct Case {
        unsigned codePage;
        std::string_view text;
        std::size_t maxLen;
        std::size_t expected;
    };
    // Characters end at bytes 1, 4 and 8 here, and at 2, 3, 7 and 9 in the GB18030 text below; the
    // expected values are these boundaries, rounded down from maxLen.
    const std::string_view utf8 = "a\xE7\xBA\xAF\xF0\xA0\x80\x80";
    const std::string_view gb =
        "\xB4\xBF"
        "a\x81\x30\x84\x36\xD5\xE6";
    // In B4 B4 B4 the first two bytes form a character and the third is a lead without its trail,
    // hence 2. The last case shows that for a code page without a codec here the length comes back
    // unchanged.
    const Case cases[] = {
        {CP_UTF8, utf8, 0, 0},
        {CP_UTF8, utf8, 1, 1},
        {CP_UTF8, utf8, 3, 1},
        {CP_UTF8, utf8, 4, 4},
        {CP_UTF8, utf8, 7, 4},
        {CP_UTF8, utf8, 8, 8},
        {CP_UTF8,
         "\xE7\xBA"
         "a",
         3, 3},  // an invalid sequence counts as its own character
        {CP_GB18030, gb, 1, 0},
        {CP_GB18030, gb, 2, 2},
        {CP_GB18030, gb, 3, 3},
        {CP_GB18030, gb, 4, 3},
        {CP_GB18030, gb, 6, 3},
        {CP_GB18030, gb, 7, 7},
        {CP_GB18030, gb, 8, 7},
        {CP_GB18030, gb, 9, 9},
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

#ifndef _WIN32
// Code page 0 follows LC_CTYPE; each test restores the locale it found. (On
// Windows it is the ANSI code page: codepage_system_test.cpp.)
class CodepageLocale : public ::testing::Test {
protected:
    // Copies the name, because the string that setlocale returns may be overwritten by the next
    // call.
    void SetUp() override { saved_ = std::setlocale(LC_CTYPE, nullptr); }
    void TearDown() override { std::setlocale(LC_CTYPE, saved_.c_str()); }

    // The skip returns from this helper alone, not from the test that called it. A test that asks
    // for a locale which may be missing must therefore check IsSkipped() and return, or it would
    // go on under the old locale.
    void useLocale(const char *name)
    {
        if (!std::setlocale(LC_CTYPE, name))
            GTEST_SKIP() << "locale " << name << " is not installed";
    }

private:
    std::string saved_;
};

TEST_F(CodepageLocale, CLocaleReadsAndWritesUtf8)
{
    useLocale("C");
    // The final 80 cannot start a character, so it becomes U+FFFD instead of failing the whole
    // conversion.
    EXPECT_EQ(toWide(CP_ACP, "\xE7\xBA\xAF\xE7\x9C\x9F\x80"), TW_TEXT("纯真\uFFFD"));
    EXPECT_EQ(toNarrow(CP_ACP, TW_TEXT("纯真")), "\xE7\xBA\xAF\xE7\x9C\x9F");
    EXPECT_EQ(wholeCharPrefix(CP_ACP, "\xE7\xBA\xAF\xE7\x9C\x9F", 5), 3u);
}

TEST_F(CodepageLocale, Gb18030LocaleUsesTheGb18030Codec)
{
    useLocale("zh_CN.GB18030");
    if (IsSkipped())
        return;
    EXPECT_EQ(toWide(CP_ACP, "\xCE\xB4\xD6\xAA\x90\x30\x81\x30"), TW_TEXT("未知\U00010000"));
    EXPECT_EQ(toNarrow(CP_ACP, TW_TEXT("未知\U00010000")), "\xCE\xB4\xD6\xAA\x90\x30\x81\x30");
    // The third byte is a lead byte without its trail, so the prefix ends after the first
    // character.
    EXPECT_EQ(wholeCharPrefix(CP_ACP, "\xCE\xB4\xD6\xAA", 3), 2u);
}

TEST_F(CodepageLocale, OtherCodesetsGoThroughIconv)
{
    useLocale("en_US.ISO-8859-1");
    if (IsSkipped())
        return;
    EXPECT_EQ(toWide(CP_ACP, "caf\xE9"), TW_TEXT("café"));
    // Neither character exists in this codeset. The surrogate pair counts as one character and
    // gives one '?', not two.
    EXPECT_EQ(toNarrow(CP_ACP, TW_TEXT("café纯\U00020000")), "caf\xE9??");
    EXPECT_EQ(wholeCharPrefix(CP_ACP, "caf\xE9", 3), 3u);
    // The text is four bytes and needs a fifth for the terminator, so the last character is
    // dropped here too, as with the engine's own codecs.
    Guarded<char> narrow(4);
    EXPECT_EQ(wideToMultiByte(CP_ACP, TW_TEXT("café"), -1, narrow.units.data(), 4), 0);
    EXPECT_EQ(std::string(narrow.units.data()), "caf");
    EXPECT_TRUE(narrow.guardIntact());
}
#endif

}  // namespace
}  // namespace tarnwell
