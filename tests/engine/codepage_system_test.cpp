// On Windows code page 0 is the system's ANSI code page, whatever the C
// runtime's locale, and the system converts it; the engine's contract (size
// query, a cut result that stays whole and terminated) holds for it as for
// its own codecs. The texts are written for code page 1252, the one Wine
// gives an English or a C locale.
#include "codepage.h"
#include "wide_text.h"

#include <gtest/gtest.h>

#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

using tarnwell::multiByteToWide;
using tarnwell::WideString;
using tarnwell::wideToMultiByte;

class CodepageSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (GetACP() != 1252)
            GTEST_SKIP() << "the ANSI code page is " << GetACP();
    }
};

TEST_F(CodepageSystem, AnsiCodePageBothWays)
{
    tw_wchar_t wide[16];
    ASSERT_EQ(multiByteToWide(0, "caf\xE9 \x80", -1, nullptr, 0), 7);
    ASSERT_EQ(multiByteToWide(0, "caf\xE9 \x80", -1, wide, 16), 7);
    EXPECT_EQ(WideString(wide), L"café €");

    char narrow[16];
    // Characters the code page lacks become '?', a surrogate pair one of them.
    ASSERT_EQ(wideToMultiByte(0, L"café纯\U00020000", -1, nullptr, 0), 7);
    ASSERT_EQ(wideToMultiByte(0, L"café纯\U00020000", -1, narrow, 16), 7);
    EXPECT_EQ(std::string(narrow), "caf\xE9??");
}

TEST_F(CodepageSystem, ResultsThatDoNotFitAreCutAndTerminated)
{
    char narrow[8] = {'x', 'x', 'x', 'x', '#', '#', '#', '#'};
    EXPECT_EQ(wideToMultiByte(0, L"café", -1, narrow, 4), 0);
    EXPECT_EQ(std::string(narrow), "caf");
    EXPECT_EQ(std::string(narrow + 4, 4), "####");

    tw_wchar_t wide[8] = {'x', 'x', 'x', '#', '#', '#', '#', 0};
    EXPECT_EQ(multiByteToWide(0, "caf\xE9", -1, wide, 3), 0);
    EXPECT_EQ(WideString(wide), L"ca");
    EXPECT_EQ(WideString(wide + 3), L"####");

    // Explicit lengths: exactly those bytes, no terminator added.
    EXPECT_EQ(multiByteToWide(0, "ab\0c", 4, wide, 8), 4);
    EXPECT_EQ(WideString(wide, 4), WideString(L"ab\0c", 4));
    EXPECT_EQ(multiByteToWide(0, "", 0, wide, 8), 0);
}

}  // namespace
