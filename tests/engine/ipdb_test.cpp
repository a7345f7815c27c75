/*
 * Runs the ipdb searches LookupLodeV4 and LookupLodeV6, and the check CheckIpdbImage, on images
 * built in memory. An ordinary image comes from makeIpdb, while a test that needs a particular
 * record layout writes it piece by piece with IpdbWriter. The bytes then go through padded and
 * straight into the search, with no engine in between, and the texts found are compared as UTF-8.
 */
#include "ipdb.h"

#include "../fixtures/ipdb_writer.h"
#include "test_support.h"

#include <string>
#include <vector>

using namespace testing_support;
using fixtures::IpdbWriter;
using fixtures::makeIpdb;
using tarnwell::CheckIpdbImage;
using tarnwell::LookupLodeV4;
using tarnwell::LookupLodeV6;

using fixtures::withField;

namespace {

// Takes the file by value, so the caller's bytes stay as they were while the copy grows by
// kIpdbPadding zero bytes.
std::vector<uint8_t> padded(std::vector<uint8_t> file)
{
    file.resize(file.size() + tarnwell::kIpdbPadding, 0);
    return file;
}

// One address and the texts expected for it; local is compared only when the search finds
// something, so a miss leaves both null.
struct V4Case {
    uint32_t ip;
    const char *country;  // null: the search finds nothing
    const char *local;
};

TEST(IpdbSearch, FindsTheLastRangeStartingAtOrBelowTheAddress)
{
    const auto image = padded(makeIpdb({
        {ipv4(1, 0, 0, 0), "一", "first"},
        {ipv4(1, 0, 1, 0), "二", "second"},
        {ipv4(9, 0, 0, 0), "三", "third"},
    }));
    const V4Case cases[] = {
        {ipv4(0, 255, 255, 255), nullptr, nullptr},
        {ipv4(1, 0, 0, 0), "一", "first"},
        {ipv4(1, 0, 0, 255), "一", "first"},
        {ipv4(1, 0, 1, 0), "二", "second"},
        {ipv4(8, 255, 255, 255), "二", "second"},
        {ipv4(9, 0, 0, 0), "三", "third"},
        {0xFFFFFFFF, "三", "third"},
    };
    for (const V4Case &c : cases) {
        WideResult r;
        // Planted so that a miss that writes to the record shows up.
        r.country[0] = TW_TEXT('x');
        const bool found = LookupLodeV4(c.ip, &r.record, image);
        EXPECT_EQ(found, c.country != nullptr) << std::hex << c.ip;
        if (found) {
            EXPECT_EQ(r.countryText(), c.country);
            EXPECT_EQ(r.localText(), c.local);
        } else {
            EXPECT_EQ(r.country[0], TW_TEXT('x')) << "a miss must leave the texts alone";
        }
    }
}

TEST(IpdbSearch, OneEntryAndNoEntry)
{
    const auto one = padded(makeIpdb({{100, "a", "b"}}));
    WideResult r;
    EXPECT_FALSE(LookupLodeV4(99, &r.record, one));
    EXPECT_TRUE(LookupLodeV4(100, &r.record, one));
    EXPECT_TRUE(LookupLodeV4(0xFFFFFFFF, &r.record, one));
    // With no entries even an address that was found above is a miss.
    EXPECT_FALSE(LookupLodeV4(100, &r.record, padded(makeIpdb({}))));
}

TEST(IpdbSearch, EqualKeysLandOnTheLastOfThem)
{
    // For 7 the last start at or below it is the third 5, hence "c"; a search that stopped at the
    // first equal key it met could give "a" or "b".
    const auto image = padded(makeIpdb({{5, "a", ""}, {5, "b", ""}, {5, "c", ""}, {9, "d", ""}}));
    WideResult r;
    ASSERT_TRUE(LookupLodeV4(7, &r.record, image));
    EXPECT_EQ(r.countryText(), "c");
}

TEST(IpdbSearch, RedirectsInEitherPart)
{
    IpdbWriter w;
    const uint32_t shared = w.record("中国", "北京");
    const uint32_t bothRedirected = w.redirect(shared);
    // The second part of the same record. "中国" takes six bytes and a terminator, so shared + 7 is
    // where "北京" begins.
    w.redirect(shared + std::string("中国").size() + 1);
    const uint32_t firstRedirected = w.redirect(shared);
    w.text("inline second");
    const uint32_t secondRedirected = w.text("inline first");
    // This second part points at the start of the shared record, so address 30 gets "中国" as its
    // local text, not "北京".
    w.redirect(shared);
    // An empty first text must still be stepped over for the second to be found.
    const uint32_t emptyFirst = w.text("");
    w.text("only local");
    const auto image = padded(w.finish(
        {{10, bothRedirected}, {20, firstRedirected}, {30, secondRedirected}, {40, emptyFirst}, {50, shared}}));
    const V4Case cases[] = {
        {10, "中国", "北京"},   {20, "中国", "inline second"}, {30, "inline first", "中国"},
        {40, "", "only local"}, {50, "中国", "北京"},
    };
    for (const V4Case &c : cases) {
        WideResult r;
        ASSERT_TRUE(LookupLodeV4(c.ip, &r.record, image)) << c.ip;
        EXPECT_EQ(r.countryText(), c.country) << c.ip;
        EXPECT_EQ(r.localText(), c.local) << c.ip;
    }
}

TEST(IpdbSearch, LongTextsAreCutOnACharacterBoundary)
{
    const std::string exact(255, 'a');
    std::string chinese;
    while (chinese.size() < 300)
        chinese += "数";  // three bytes each: 255 is a boundary, 256 is not
    // The loop stops at 300 bytes, or 100 characters; the cut to 255 bytes leaves 85 whole ones.
    const auto image = padded(makeIpdb({{1, exact, chinese}, {2, exact + "b", "x"}}));
    WideResult r;
    ASSERT_TRUE(LookupLodeV4(1, &r.record, image));
    EXPECT_EQ(r.countryText(), exact);
    EXPECT_EQ(r.localText(), chinese.substr(0, 255));
    ASSERT_TRUE(LookupLodeV4(2, &r.record, image));
    EXPECT_EQ(r.countryText(), exact) << "a 256-byte text keeps its first 255 bytes";
}

TEST(IpdbSearch, Ipv6UsesTheUpperHalfAndAnyOffsetWidth)
{
    // The same three ranges must answer alike whichever number of bytes the index uses for its
    // offsets.
    for (unsigned offsetSize : {1u, 3u, 4u, 8u}) {
        const auto image = padded(
            makeIpdb({{0x2001000000000000, "a", "x"}, {0x20010DB800000000, "b", "y"}, {0x20010DB800000001, "c", "z"}},
                     8, offsetSize));
        WideResult r;
        // The lower half is all ones and the next key is just one higher, yet the address stays in
        // range "b".
        ASSERT_TRUE(LookupLodeV6(ipv6(0x20010DB800000000, 0xFFFFFFFFFFFFFFFF), &r.record, image)) << offsetSize;
        EXPECT_EQ(r.countryText(), "b");
        ASSERT_TRUE(LookupLodeV6(ipv6(0x20010DB800000000, 1), &r.record, image));
        EXPECT_EQ(r.countryText(), "b") << "the lower half decides nothing";
        ASSERT_TRUE(LookupLodeV6(ipv6(0xFFFFFFFFFFFFFFFF), &r.record, image));
        EXPECT_EQ(r.countryText(), "c");
        EXPECT_FALSE(LookupLodeV6(ipv6(0x1000000000000000), &r.record, image));
    }
}

TEST(IpdbSearch, OffsetsOutsideTheImageFindNothing)
{
    IpdbWriter w;
    const uint32_t good = w.record("a", "b");
    const uint32_t badRedirect = w.redirect(0xFFFFFF);
    w.text("x");
    // Here the first text is sound and only the second part leads outside, so both parts have to
    // be checked.
    const uint32_t badSecond = w.text("y");
    w.redirect(0xFFFFF0);
    const auto file = w.finish({{1, good}, {2, 0xFFFFFF}, {3, badRedirect}, {4, badSecond}});
    const auto image = padded(file);
    // The check passes this image, so it falls to the search to refuse the bad offsets.
    ASSERT_EQ(CheckIpdbImage(image), tarnwell::LoadCheck::kPassed);
    for (uint32_t ip : {2u, 3u, 4u}) {
        WideResult r;
        EXPECT_FALSE(LookupLodeV4(ip, &r.record, image)) << ip;
    }
    WideResult r;
    // The sound entry still answers beside the broken ones.
    EXPECT_TRUE(LookupLodeV4(1, &r.record, image));
}

}  // namespace
