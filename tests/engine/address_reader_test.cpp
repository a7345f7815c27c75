// The strict address reader, its networks and its writer: one table of texts
// with what each program's reading makes of them. The same suite runs under
// Wine, where the system's inet_pton does the IPv6 work; on Linux the rule is
// also held against the C library's inet_pton itself.
#include "address_reader.h"
#include "address_writer.h"
#include "network.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

namespace tarnwell {
namespace {

std::string textOf(const std::optional<IpAddress> &address)
{
    if (!address)
        return "(refused)";
    return AddressText(*address) + (address->ipv6() ? " v6" : " v4");
}

std::u16string widened(std::string_view text)
{
    return std::u16string(text.begin(), text.end());
}

// Each text as the strict reading (the window's), the site's and the
// converter's lists' read it: the address written back and its family, or
// refused.
struct ReadCase {
    std::string text;
    const char *strict;
    const char *site;
    const char *lists;
};

const char *const no = "(refused)";

const ReadCase readCases[] = {
    {"0.0.0.0", "0.0.0.0 v4", "0.0.0.0 v4", "0.0.0.0 v4"},
    {"1.2.3.4", "1.2.3.4 v4", "1.2.3.4 v4", "1.2.3.4 v4"},
    {"10.0.0.9", "10.0.0.9 v4", "10.0.0.9 v4", "10.0.0.9 v4"},
    {"255.255.255.255", "255.255.255.255 v4", "255.255.255.255 v4", "255.255.255.255 v4"},
    // Leading zeros: decimal in the lists, refused elsewhere.
    {"008.008.008.000", no, no, "8.8.8.0 v4"},
    {"010.1.0.9", no, no, "10.1.0.9 v4"},
    {"10.1.0.09", no, no, "10.1.0.9 v4"},
    {"1.2.3.00", no, no, "1.2.3.0 v4"},
    {"0001.2.3.4", no, no, no},
    {"256.0.0.1", no, no, no},
    {"300.1.1.1", no, no, no},
    {"1.2.3", no, no, no},
    {"1.2.3.4.", no, no, no},
    {".1.2.3", no, no, no},
    {"1..3.4", no, no, no},
    {"1.2.3.4.5", no, no, no},
    {"1.2.3.-4", no, no, no},
    {"+1.2.3.4", no, no, no},
    {"0x1.2.3.4", no, no, no},
    {"1.2.3.4x", no, no, no},
    {"3232235777", no, no, no},
    {" 1.2.3.4", no, no, no},
    {"1.2.3.4 ", no, no, no},
    {"", no, no, no},
    {"abc", no, no, no},
    {"404 page not found.", no, no, no},
    {"<p>Busy. Try later.</p>", no, no, no},
    {std::string("1.2.3.4\0", 8), no, no, no},
    {std::string(1024, '1'), no, no, no},
    {"\xff\xfe", no, no, no},
    // IPv6 as inet_pton reads it.
    {"::", ":: v6", ":: v6", ":: v6"},
    {"::1", "::1 v6", "::1 v6", "::1 v6"},
    {"1::", "1:: v6", "1:: v6", "1:: v6"},
    {"2001:DB8::1", "2001:db8::1 v6", "2001:db8::1 v6", "2001:db8::1 v6"},
    {"00ff::FFFF", "ff::ffff v6", "ff::ffff v6", "ff::ffff v6"},
    {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8 v6", "1:2:3:4:5:6:7:8 v6", "1:2:3:4:5:6:7:8 v6"},
    {"1:2:3:4:5:6:7::", "1:2:3:4:5:6:7:0 v6", "1:2:3:4:5:6:7:0 v6", "1:2:3:4:5:6:7:0 v6"},
    {"::2:3:4:5:6:7:8", "0:2:3:4:5:6:7:8 v6", "0:2:3:4:5:6:7:8 v6", "0:2:3:4:5:6:7:8 v6"},
    {"1:2:3:4:5:6:1.2.3.4", "1:2:3:4:5:6:102:304 v6", "1:2:3:4:5:6:102:304 v6", "1:2:3:4:5:6:102:304 v6"},
    // Mapped: the IPv4 address to the site, an IPv6 address to the others.
    {"::ffff:1.2.3.4", "::ffff:1.2.3.4 v6", "1.2.3.4 v4", "::ffff:1.2.3.4 v6"},
    {"::ffff:0102:0304", "::ffff:1.2.3.4 v6", "1.2.3.4 v4", "::ffff:1.2.3.4 v6"},
    {"::ffff:008.8.8.8", no, no, "::ffff:8.8.8.8 v6"},
    {"::1.2.3.4", "::1.2.3.4 v6", "::1.2.3.4 v6", "::1.2.3.4 v6"},
    {"::01.2.3.4", no, no, "::1.2.3.4 v6"},
    {"2001:db8", no, no, no},
    {"1:2:3:4:5:6:7", no, no, no},
    {"1:2:3:4:5:6:7:8:9", no, no, no},
    {"1:2:3:4:5:6:7:8::", no, no, no},
    {"1::2:3:4:5:6:7:8", no, no, no},
    {"::1:2:3:4:5:6:7:8", no, no, no},
    {"1::2::3", no, no, no},
    {"2001:db8::1::", no, no, no},
    {":::", no, no, no},
    {"1:::2", no, no, no},
    {":1::2", no, no, no},
    {"1::2:", no, no, no},
    {"12345::", no, no, no},
    {"g::1", no, no, no},
    {"1:2:3:4:5:6:7:1.2.3.4", no, no, no},
    {"::1.2.3", no, no, no},
    {"::1.2.3.4:5", no, no, no},
    {"1.2.3.4::", no, no, no},
    {"fe80::1%eth0", no, no, no},
    {"::ffff:1.2.3.4%1", no, no, no},
    {" ::1", no, no, no},
    {"::1 ", no, no, no},
    {"2001:db8::/32", no, no, no},
    {"[::1]", no, no, no},
    {std::string("::1\0", 4), no, no, no},
};

TEST(AddressReader, EachProgramReadsItsForms)
{
    for (const ReadCase &c : readCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(textOf(ReadAddress(c.text)), c.strict);
        EXPECT_EQ(textOf(ReadAddress(c.text, kSiteForms)), c.site);
        EXPECT_EQ(textOf(ReadAddress(c.text, kListForms)), c.lists);
        // The window's UTF-16 text reads as the same bytes do.
        EXPECT_EQ(textOf(ReadAddress(widened(c.text))), c.strict);
    }
}

TEST(AddressReader, Utf16OutsideAsciiIsNoAddress)
{
    EXPECT_EQ(textOf(ReadAddress(std::u16string(u"１.２.３.４"))), no);
    EXPECT_EQ(textOf(ReadAddress(std::u16string(u"1.2.3.4") + char16_t{0x0131}, kListForms)), no);
    // A character that narrows onto an ASCII one is not taken for it.
    EXPECT_EQ(textOf(ReadAddress(std::u16string(u"1.2.3.") + char16_t{0x0134})), no);
}

TEST(AddressReader, NumbersAreTheEnginesOrder)
{
    EXPECT_EQ(*ReadAddress("1.2.3.4"), IpAddress::V4(0x01020304));
    const IpAddress v6 = *ReadAddress("2001:db8:1:2:3:4:5:6");
    EXPECT_EQ(v6, IpAddress::V6(0x20010DB800010002, 0x0003000400050006));
    // The C interface holds the halves low first.
    const Ipv6Address c = ToIpv6Address(v6);
    EXPECT_EQ(c.high, v6.high);
    EXPECT_EQ(c.low, v6.low);
    EXPECT_EQ(FromIpv6Address(c), v6);
    // Network order for sockets and inet_pton: group 7 first.
    const std::array<std::uint8_t, 16> bytes = Ipv6Bytes(v6);
    EXPECT_EQ(bytes[0], 0x20);
    EXPECT_EQ(bytes[7], 0x02);
    EXPECT_EQ(bytes[8], 0x00);
    EXPECT_EQ(bytes[15], 0x06);
    EXPECT_EQ(FromIpv6Bytes(bytes.data()), v6);
    EXPECT_EQ(Successor(IpAddress::V6(1, ~std::uint64_t{0})), IpAddress::V6(2, 0));
    EXPECT_EQ(Predecessor(IpAddress::V6(2, 0)), IpAddress::V6(1, ~std::uint64_t{0}));
}

TEST(AddressWriter, Ipv4IsWrittenAsInetNtopWritesIt)
{
    // Every byte value in every position, against the system's formatter.
    for (unsigned value = 0; value < 256; ++value) {
        for (int position = 0; position < 4; ++position) {
            unsigned char bytes[4] = {1, 20, 255, 0};
            bytes[position] = static_cast<unsigned char>(value);
            char expected[INET_ADDRSTRLEN];
            ASSERT_NE(inet_ntop(AF_INET, bytes, expected, sizeof expected), nullptr);
            const IpAddress address = IpAddress::V4(std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                                                    std::uint32_t{bytes[2]} << 8 | bytes[3]);
            EXPECT_EQ(AddressText(address), expected);
        }
    }
}

TEST(Networks, CoverTheirAddressesOnly)
{
    struct Case {
        const char *network;
        const char *first;  // nullptr: refused
        const char *last;
        const char *inside;
        const char *outside;
    };
    const Case cases[] = {
        {"10.0.0.0/8", "10.0.0.0", "10.255.255.255", "10.200.1.1", "11.0.0.0"},
        {"10.1.2.3/24", "10.1.2.0", "10.1.2.255", "10.1.2.77", "10.1.3.0"},
        {"1.2.3.4", "1.2.3.4", "1.2.3.4", "1.2.3.4", "1.2.3.5"},
        {"1.2.3.4/32", "1.2.3.4", "1.2.3.4", "1.2.3.4", "1.2.3.5"},
        {"0.0.0.0/0", "0.0.0.0", "255.255.255.255", "8.8.8.8", "::1"},
        {"2001:db8::/33", "2001:db8::", "2001:db8:7fff:ffff:ffff:ffff:ffff:ffff", "2001:db8:7fff::1",
         "2001:db8:8000::"},
        {"2001:db8::/64", "2001:db8::", "2001:db8::ffff:ffff:ffff:ffff", "2001:db8::1", "2001:db8:0:1::"},
        {"2001:db8::/96", "2001:db8::", "2001:db8::ffff:ffff", "2001:db8::1:0", "2001:db8::1:0:0"},
        {"::/0", "::", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "2001:db8::1", "0.0.0.0"},
        {"1.2.3.0/33", nullptr, nullptr, nullptr, nullptr},
        {"1.2.3.0/", nullptr, nullptr, nullptr, nullptr},
        {"1.2.3.0/x", nullptr, nullptr, nullptr, nullptr},
        {"1.2.3.0/0008", nullptr, nullptr, nullptr, nullptr},
        {"::/129", nullptr, nullptr, nullptr, nullptr},
        {"300.0.0.0/8", nullptr, nullptr, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.network);
        const std::optional<Network> network = ReadNetwork(c.network);
        if (!c.first) {
            EXPECT_FALSE(network);
            continue;
        }
        ASSERT_TRUE(network);
        EXPECT_EQ(AddressText(network->first), c.first);
        EXPECT_EQ(AddressText(LastAddress(*network)), c.last);
        EXPECT_TRUE(Contains(*network, *ReadAddress(c.inside)));
        EXPECT_FALSE(Contains(*network, *ReadAddress(c.outside)));
    }
    // A mapped network is an IPv4 network to the site, so its length is IPv4's.
    EXPECT_EQ(AddressText(ReadNetwork("::ffff:10.0.0.0/8", kSiteForms)->first), "10.0.0.0");
    EXPECT_FALSE(ReadNetwork("::ffff:10.0.0.0/104", kSiteForms));
    EXPECT_TRUE(ReadNetwork("::ffff:10.0.0.0/104"));
}

#ifndef _WIN32
bool inetPtonReads(const std::string &text)
{
    unsigned char number[16];
    return inet_pton(AF_INET, text.c_str(), number) == 1 || inet_pton(AF_INET6, text.c_str(), number) == 1;
}

TEST(AddressReader, StrictReadingAgreesWithTheCLibrary)
{
    for (const ReadCase &c : readCases) {
        if (c.text.find('\0') == std::string::npos) {
            EXPECT_EQ(inetPtonReads(c.text), ReadAddress(c.text).has_value()) << c.text;
        }
    }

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
        ASSERT_EQ(ReadAddress(text).has_value(), expected) << text;
    }
    // The texts reach both sides of the rule.
    EXPECT_GT(literals, 10000);
    EXPECT_LT(literals, 190000);
}
#endif

}  // namespace
}  // namespace tarnwell
