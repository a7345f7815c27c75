// The first stage's text from QQWry.dat images built in code: every redirect
// form, the end of each range, and files that break the layout.
#include "qqwry_dump.h"

#include "../fixtures/qqwry_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using fixtures::QQWryWriter;
using tarnwell::DumpQQWry;
using tarnwell::DumpSummary;

constexpr char kHeader[] = "STARTIP\tENDIP\tCOUNTRY\tLOCAL\r\n";
const std::string kChina = "\xD6\xD0\xB9\xFA";    // 中国 in GB18030
const std::string kBeijing = "\xB1\xB1\xBE\xA9";  // 北京

std::string dump(const std::vector<uint8_t> &image, DumpSummary &summary)
{
    std::string text;
    EXPECT_EQ(DumpQQWry(image, text, summary), tarnwell::LoadCheck::kPassed);
    return text;
}

TEST(QQWryDump, EveryRedirectFormGivesTheTextsOfItsRecord)
{
    QQWryWriter w;
    const uint32_t plain = w.inlineRecord(kChina, kBeijing);

    // Whole redirect to a country redirect, whose local part follows its 4 bytes.
    const uint32_t sharedCountry = w.text("AAA");
    const uint32_t countryRedirect = w.countryRedirectPart(sharedCountry, std::string("LLL\0", 4));
    const uint32_t wholeToCountry = w.wholeRedirectRecord(countryRedirect);

    // Whole redirect to a record that is itself a whole redirect.
    const uint32_t target = w.inlineRecord("BBB", "MMM");
    const uint32_t middle = w.wholeRedirectRecord(target + 4);
    const uint32_t chain = w.wholeRedirectRecord(middle + 4);

    // Local redirects of both forms, followed once even to a text that begins with 1.
    const uint32_t odd = w.text("\x01odd");
    w.endAddress(0);
    const uint32_t localRedirect1 = w.here() - 4;
    w.countryRedirectPart(sharedCountry, QQWryWriter::redirect(1, odd));
    const uint32_t localText = w.text("NNN");
    w.endAddress(0);
    const uint32_t localRedirect2 = w.here() - 4;
    w.raw(std::string("CCC\0", 4) + QQWryWriter::redirect(2, localText));

    // The last record stores an end below its start and an empty local text.
    const uint32_t last = w.inlineRecord("DDD", "", 0x01000000);

    const auto image = w.finish({{0x00000000, plain},
                                 {0x01000000, wholeToCountry},
                                 {0x01000100, chain},
                                 {0x02000000, localRedirect1},
                                 {0x03000000, localRedirect2},
                                 {0xFE000000, last}});
    DumpSummary summary;
    EXPECT_EQ(dump(image, summary), std::string(kHeader) + "000.000.000.000\t000.255.255.255\t" + kChina + "\t" +
                                        kBeijing +
                                        "\r\n"
                                        "001.000.000.000\t001.000.000.255\tAAA\tLLL\r\n"
                                        "001.000.001.000\t001.255.255.255\tBBB\tMMM\r\n"
                                        "002.000.000.000\t002.255.255.255\tAAA\t\x01odd\r\n"
                                        "003.000.000.000\t253.255.255.255\tCCC\tNNN\r\n"
                                        "254.000.000.000\t255.255.255.255\tDDD\t\r\n");
    EXPECT_EQ(summary.entries, 6u);
    EXPECT_EQ(summary.unreadable, 0u);
}

TEST(QQWryDump, TabsAndLineEndsInsideTextsBecomeBlanks)
{
    const auto image = fixtures::makeQQWry({{0x01000000, "A\tB", "C\r\nD"}, {0x02000000, "EE", "FF"}});
    DumpSummary summary;
    EXPECT_EQ(dump(image, summary), std::string(kHeader) +
                                        "001.000.000.000\t001.255.255.255\tA B\tC  D\r\n"
                                        "002.000.000.000\t255.255.255.255\tEE\tFF\r\n");
    EXPECT_EQ(summary.cleanedTexts, 2u);
}

TEST(QQWryDumpBroken, UnreadableRecordsAnswerEmptyTextsAndAreCounted)
{
    QQWryWriter w;
    const uint32_t good = w.inlineRecord("GGG", "HHH");
    const uint32_t loop = w.here();
    w.wholeRedirectRecord(loop + 4);  // a location part that redirects to itself
    const uint32_t pastEnd = w.wholeRedirectRecord(0xFFFFFF);
    const auto image =
        w.finish({{0x01000000, loop}, {0x02000000, good}, {0x03000000, pastEnd}, {0x04000000, 0xFFFFF0}});
    DumpSummary summary;
    EXPECT_EQ(dump(image, summary), std::string(kHeader) +
                                        "001.000.000.000\t001.255.255.255\t\t\r\n"
                                        "002.000.000.000\t002.255.255.255\tGGG\tHHH\r\n"
                                        "003.000.000.000\t003.255.255.255\t\t\r\n"
                                        "004.000.000.000\t255.255.255.255\t\t\r\n");
    EXPECT_EQ(summary.entries, 4u);
    EXPECT_EQ(summary.unreadable, 3u);
    EXPECT_EQ(summary.firstUnreadable, 0u);
}

TEST(QQWryDumpBroken, TextRunningToTheEndOfTheFileIsNotReadPastIt)
{
    QQWryWriter w;
    const uint32_t good = w.inlineRecord("GGG", "HHH");
    auto image = w.finish({{0x01000000, good}});
    const uint32_t tail = static_cast<uint32_t>(image.size());
    image.insert(image.end(), {0, 0, 0, 0, 'X', 'Y'});  // a record whose country text has no end
    image[image.size() - 6 - 3] = static_cast<uint8_t>(tail);
    image[image.size() - 6 - 2] = static_cast<uint8_t>(tail >> 8);
    image[image.size() - 6 - 1] = static_cast<uint8_t>(tail >> 16);
    DumpSummary summary;
    EXPECT_EQ(dump(image, summary), std::string(kHeader) + "001.000.000.000\t255.255.255.255\t\t\r\n");
    EXPECT_EQ(summary.unreadable, 1u);
}

TEST(QQWryDumpBroken, HeaderThatCannotBeSearchedIsRefused)
{
    const auto good = fixtures::makeQQWry({{0x01000000, "GGG", "HHH"}, {0x02000000, "III", "JJJ"}});
    const uint32_t first = good[0] | good[1] << 8 | good[2] << 16 | good[3] << 24;
    const auto withLast = [&](uint32_t last) {
        auto image = good;
        for (int i = 0; i < 4; ++i)
            image[4 + i] = static_cast<uint8_t>(last >> (8 * i));
        return image;
    };
    using enum tarnwell::LoadCheck;
    const struct {
        std::vector<uint8_t> image;
        tarnwell::LoadCheck check;
    } cases[] = {
        {withLast(first - 7), kLastEntryBeforeFirst},
        {withLast(first + 14), kIndexCutShort},
        {std::vector<uint8_t>(good.begin(), good.begin() + 6), kHeaderCutShort},
    };
    for (const auto &c : cases) {
        std::string text = "kept";
        DumpSummary summary;
        EXPECT_EQ(DumpQQWry(c.image, text, summary), c.check) << tarnwell::LoadCheckText(c.check);
        EXPECT_EQ(text, "kept");
    }
}

}  // namespace
