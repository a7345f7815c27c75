// The second stage's conversion: GB18030 bytes of the dump to UTF-8.
#include "utf8_reencoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tarnwell::ReencodeGb18030ToUtf8;

struct ReencodeCase {
    const char *name;
    std::string gb18030;
    std::string utf8;
};

const ReencodeCase kCases[] = {
    {"AsciiWithLineEndsStaysByteForByte", "STARTIP\tENDIP\r\n001.002.003.004\t\r\n",
     "STARTIP\tENDIP\r\n001.002.003.004\t\r\n"},
    {"TwoByteCharacters", "\xD6\xD0\xB9\xFA\t\xB1\xB1\xBE\xA9\r\n",
     "\xE4\xB8\xAD\xE5\x9B\xBD\t\xE5\x8C\x97\xE4\xBA\xAC\r\n"},
    {"FourByteCharacter", "\x94\x39\xFC\x36", "\xF0\x9F\x98\x80"},
    {"InvalidByteBecomesReplacementCharacter", "a\xFFz", "a\xEF\xBF\xBDz"},
    {"Empty", "", ""},
};

class Utf8Reencoding : public testing::TestWithParam<ReencodeCase> {};

TEST_P(Utf8Reencoding, Converts)
{
    EXPECT_EQ(ReencodeGb18030ToUtf8(GetParam().gb18030), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Texts, Utf8Reencoding, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ReencodeCase> &info) { return info.param.name; });

// Large inputs are converted piece by piece; no character may be split
// between two pieces, with or without line feeds to split at.
TEST(Utf8ReencodingPieces, LongInputsKeepEveryCharacterWhole)
{
    const std::string china = "\xD6\xD0", chinaUtf8 = "\xE4\xB8\xAD";
    std::string oneLine = "a", oneLineUtf8 = "a";
    std::string lines, linesUtf8;
    for (int i = 0; i < 1 << 20; ++i) {
        oneLine += china;
        oneLineUtf8 += chinaUtf8;
        const std::string line = i % 3 == 0 ? "a\r\n" : china;
        lines += line;
        linesUtf8 += i % 3 == 0 ? line : chinaUtf8;
    }
    EXPECT_TRUE(ReencodeGb18030ToUtf8(oneLine) == oneLineUtf8);
    EXPECT_TRUE(ReencodeGb18030ToUtf8(lines) == linesUtf8);
}

}  // namespace
