/*
 * Reads QQWry.dat images at three levels: LookupQQWry goes from an address to its texts,
 * ResolveQQWryRecord from a record's offset to its texts, and ReadQQWryIndex from the header to
 * the number of entries. Plain images come from makeQQWry; the record tests lay out redirects by
 * hand with QQWryWriter and keep the offset of each record as they go.
 */
#include "qqwry.h"

#include "../fixtures/qqwry_writer.h"
#include "test_support.h"

using namespace testing_support;
using fixtures::makeQQWry;
using fixtures::QQWryWriter;

namespace {

TEST(QQWrySearch, RangesByStartAddressNeverByStoredEnd)
{
    // Texts are stored in GB18030, so the comparison with UTF-8 below also covers the conversion.
    const auto image = makeQQWry({
        {ipv4(1, 0, 0, 0), gb18030("澳大利亚"), gb18030("墨尔本")},
        {ipv4(1, 0, 1, 0), gb18030("中国"), ""},
        {ipv4(2, 0, 0, 0), "US", "x"},
    });
    struct {
        uint32_t ip;
        const char *country;
        const char *local;
    } cases[] = {
        {ipv4(0, 9, 9, 9), nullptr, nullptr},       {ipv4(1, 0, 0, 0), "澳大利亚", "墨尔本"},
        {ipv4(1, 0, 0, 255), "澳大利亚", "墨尔本"}, {ipv4(1, 0, 1, 0), "中国", ""},
        {ipv4(1, 255, 255, 255), "中国", ""},       {0xFFFFFFFF, "US", "x"},
    };
    for (const auto &c : cases) {
        WideResult r;
        // A miss must leave this mark in place.
        r.local[0] = TW_TEXT('?');
        const bool found = tarnwell::LookupQQWry(image, c.ip, &r.record);
        ASSERT_EQ(found, c.country != nullptr) << std::hex << c.ip;
        if (found) {
            EXPECT_EQ(r.countryText(), c.country);
            EXPECT_EQ(r.localText(), c.local);
        } else {
            EXPECT_EQ(r.local[0], TW_TEXT('?'));
        }
    }
}

TEST(QQWrySearch, SingleEntryFile)
{
    const auto image = makeQQWry({{50, "a", "b"}});
    WideResult r;
    EXPECT_FALSE(tarnwell::LookupQQWry(image, 49, &r.record));
    EXPECT_TRUE(tarnwell::LookupQQWry(image, 50, &r.record));
}

// Every location form the format has, each reached from its own index entry.
TEST(QQWryRecord, RedirectForms)
{
    QQWryWriter w;
    const uint32_t plain = w.inlineRecord("Country", "Local");
    // A record opens with a four-byte end address, and its location part follows. "Country" and
    // its terminator take eight bytes, so the local text begins at plainPart + 8.
    const uint32_t plainPart = plain + 4;
    const uint32_t countryText = plainPart;
    const uint32_t localText = plainPart + 8;

    const uint32_t whole = w.wholeRedirectRecord(plainPart);
    // Points at a location part that is itself a whole redirect, so two hops are needed to reach
    // the texts.
    const uint32_t twoWhole = w.wholeRedirectRecord(whole + 4);
    const uint32_t countryRedirect = w.endAddress(0);
    w.countryRedirectPart(countryText, std::string("own local") + '\0');
    // The target begins with a country redirect, so the country comes from the plain record and
    // the local text from behind that redirect.
    const uint32_t wholeThenCountry = w.wholeRedirectRecord(countryRedirect + 4);
    const uint32_t localRedirect1 = w.endAddress(0);
    w.text("C1");
    // Redirect bytes 1 and 2 mean the same in front of a local text: C1 and C2 both end up at
    // "Local".
    w.raw(QQWryWriter::redirect(1, localText));
    const uint32_t localRedirect2 = w.endAddress(0);
    w.text("C2");
    w.raw(QQWryWriter::redirect(2, localText));
    // A local redirect is followed once: its target is text even when it
    // starts with a redirect byte.
    const uint32_t trickyTarget = w.text("\x02tail");
    const uint32_t localRedirectOnce = w.endAddress(0);
    w.text("C3");
    w.raw(QQWryWriter::redirect(1, trickyTarget));
    const uint32_t emptyLocal = w.inlineRecord("C4", "");
    // The index stays empty because the cases pass record offsets straight to ResolveQQWryRecord,
    // with no search involved.
    const auto image = w.finish({});

    struct {
        uint32_t record;
        const char *country;
        const char *local;
    } cases[] = {
        {plain, "Country", "Local"},
        {whole, "Country", "Local"},
        {twoWhole, "Country", "Local"},
        {countryRedirect, "Country", "own local"},
        {wholeThenCountry, "Country", "own local"},
        {localRedirect1, "C1", "Local"},
        {localRedirect2, "C2", "Local"},
        {localRedirectOnce, "C3", "\x02tail"},
        {emptyLocal, "C4", ""},
    };
    for (const auto &c : cases) {
        tarnwell::QQWryTexts texts;
        ASSERT_TRUE(tarnwell::ResolveQQWryRecord(image, c.record, texts)) << c.record;
        EXPECT_EQ(texts.country, c.country) << c.record;
        EXPECT_EQ(texts.local, c.local) << c.record;
    }
}

TEST(QQWryRecord, BrokenRecordsFailInsteadOfReadingOutside)
{
    QQWryWriter w;
    // Taken before the record is written, so loop + 4 is the record's own location part; following
    // it without a limit would never end.
    const uint32_t loop = w.here();
    w.wholeRedirectRecord(loop + 4);  // points at its own location part
    const uint32_t outside = w.wholeRedirectRecord(0xFFFFF0);
    const uint32_t countryOutside = w.endAddress(0);
    w.countryRedirectPart(0xFFFFF0, std::string("x") + '\0');
    const uint32_t localOutside = w.endAddress(0);
    w.text("C");
    w.raw(QQWryWriter::redirect(1, 0xFFFFF0));
    const auto image = w.finish({});
    // The last two offsets are outside the image themselves. Adding the four bytes of the end
    // address to 0xFFFFFFFF wraps to 3 in 32 bits, which would look like a valid position.
    for (uint32_t record : {loop, outside, countryOutside, localOutside, 0xFFFFFFu, 0xFFFFFFFFu}) {
        tarnwell::QQWryTexts texts;
        EXPECT_FALSE(tarnwell::ResolveQQWryRecord(image, record, texts)) << record;
    }
}

// The header's refusals are in the bad-data set.
TEST(QQWryIndexCheck, CountsTheEntriesBetweenTheTwoOffsets)
{
    const auto good = makeQQWry({{1, "a", "b"}, {2, "c", "d"}});
    tarnwell::QQWryIndex index;
    // An ASSERT, because the count means something only once the check has passed.
    ASSERT_EQ(tarnwell::ReadQQWryIndex(good, index), tarnwell::LoadCheck::kPassed);
    EXPECT_EQ(index.count, 2u);
}

}  // namespace
