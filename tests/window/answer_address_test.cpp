// The address in the site's answer: only the first line counts, and only when
// it is a literal address (the strict reader's own table holds its forms).
#include "public_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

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

}  // namespace
