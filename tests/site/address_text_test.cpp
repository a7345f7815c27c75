#include "address_text.h"
#include "caller_address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <strings.h>

#include <string>

namespace site {
namespace {

TEST(SiteAddressText, OnlyLiteralAddressesAreRead)
{
    struct Case {
        std::string text;
        const char *canonical;  // nullptr: refused
    };
    const Case cases[] = {
        {"1.2.3.4", "1.2.3.4"},
        {"255.255.255.255", "255.255.255.255"},
        {"0.0.0.0", "0.0.0.0"},
        {"10.0.0.9", "10.0.0.9"},
        {"2001:DB8::1", "2001:db8::1"},
        {"::", "::"},
        {"::ffff:1.2.3.4", "1.2.3.4"},
        {"::ffff:0102:0304", "1.2.3.4"},
        {"240e::1", "240e::1"},
        // What the engine would read loosely is refused here.
        {"300.1.1.1", nullptr},
        {"1.2.3.256", nullptr},
        {"1.2.3", nullptr},
        {"1.2.3.4.5", nullptr},
        {"1..3.4", nullptr},
        {"0001.2.3.4", nullptr},
        {"010.1.0.9", nullptr},
        {"10.1.0.09", nullptr},
        {" 1.2.3.4", nullptr},
        {"1.2.3.4 ", nullptr},
        {"+1.2.3.4", nullptr},
        {"1.2.3.-4", nullptr},
        {"abc", nullptr},
        {"", nullptr},
        {"404 page not found.", nullptr},
        {"<p>Busy. Try later.</p>", nullptr},
        {std::string("1.2.3.4\0", 8), nullptr},
        {std::string("::1\0", 4), nullptr},
        {"fe80::1%eth0", nullptr},
        {"2001:db8::1::", nullptr},
        {"12345::", nullptr},
        {"[::1]", nullptr},
        {std::string(1024, '1'), nullptr},
        {"\xff\xfe", nullptr},
    };
    for (const Case &c : cases) {
        const std::optional<Address> address = ParseAddress(c.text);
        if (!c.canonical) {
            EXPECT_FALSE(address) << c.text;
            continue;
        }
        ASSERT_TRUE(address) << c.text;
        EXPECT_EQ(AddressText(*address), c.canonical) << c.text;
        EXPECT_EQ(address->family, std::string(c.canonical).find(':') == std::string::npos ? Family::V4 : Family::V6)
            << c.text;
    }
}

TEST(SiteAddressText, Ipv4IsWrittenAsInetNtopWritesIt)
{
    // Every byte value in every position, against the system's formatter.
    for (unsigned value = 0; value < 256; ++value) {
        for (std::size_t position = 0; position < 4; ++position) {
            Address address;
            address.bytes = {1, 20, 255, 0};
            address.bytes[position] = static_cast<std::uint8_t>(value);
            char expected[INET_ADDRSTRLEN];
            ASSERT_NE(inet_ntop(AF_INET, address.bytes.data(), expected, sizeof expected), nullptr);
            EXPECT_EQ(AddressText(address), expected);
        }
    }
}

TEST(SiteAddressText, NumbersAreTheEnginesOrder)
{
    EXPECT_EQ(Ipv4Number(*ParseAddress("1.2.3.4")), 0x01020304u);
    const Address v6 = *ParseAddress("2001:db8:1:2:3:4:5:6");
    EXPECT_EQ(Ipv6High(v6), 0x20010DB800010002ull);
    EXPECT_EQ(Ipv6Low(v6), 0x0003000400050006ull);
}

TEST(SiteAddressText, NetworksCoverTheirAddressesOnly)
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
        {"0.0.0.0/0", "0.0.0.0", "255.255.255.255", "8.8.8.8", "::1"},
        {"2001:db8::/33", "2001:db8::", "2001:db8:7fff:ffff:ffff:ffff:ffff:ffff", "2001:db8:7fff::1",
         "2001:db8:8000::"},
        {"1.2.3.0/33", nullptr, nullptr, nullptr, nullptr},
        {"1.2.3.0/", nullptr, nullptr, nullptr, nullptr},
        {"1.2.3.0/x", nullptr, nullptr, nullptr, nullptr},
        {"::/129", nullptr, nullptr, nullptr, nullptr},
        {"300.0.0.0/8", nullptr, nullptr, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        const std::optional<Network> network = ParseNetwork(c.network);
        if (!c.first) {
            EXPECT_FALSE(network) << c.network;
            continue;
        }
        ASSERT_TRUE(network) << c.network;
        EXPECT_EQ(AddressText(network->first), c.first) << c.network;
        EXPECT_EQ(AddressText(LastAddress(*network)), c.last) << c.network;
        EXPECT_TRUE(Contains(*network, *ParseAddress(c.inside))) << c.network;
        EXPECT_FALSE(Contains(*network, *ParseAddress(c.outside))) << c.network;
    }
}

TEST(SiteCallerAddress, ForwardedHeadersCountOnlyFromTrustedProxies)
{
    const std::vector<Network> proxies = {*ParseNetwork("10.0.0.0/8"), *ParseNetwork("fd00::/8")};
    struct Case {
        const char *peer;
        const std::vector<Network> *trusted;
        const char *forwardedFor;
        const char *caller;
    };
    const std::vector<Network> none;
    const Case cases[] = {
        // Nobody trusted: the header is anyone's to forge.
        {"203.0.113.9", &none, "1.1.1.1", "203.0.113.9"},
        {"10.0.0.1", &none, "1.1.1.1", "10.0.0.1"},
        // A peer outside the list is the caller whatever it says.
        {"203.0.113.9", &proxies, "1.1.1.1", "203.0.113.9"},
        // From a proxy: the right-most hop that is not a proxy.
        {"10.0.0.1", &proxies, "1.1.1.1", "1.1.1.1"},
        {"10.0.0.1", &proxies, "6.6.6.6, 1.1.1.1, 10.0.0.2", "1.1.1.1"},
        {"10.0.0.1", &proxies, "6.6.6.6,1.1.1.1,10.0.0.2,10.9.9.9", "1.1.1.1"},
        {"fd00::1", &proxies, "2001:db8::5", "2001:db8::5"},
        {"::ffff:10.0.0.1", &proxies, "1.1.1.1", "1.1.1.1"},
        // Every hop a proxy: the left-most one is as far as we can see.
        {"10.0.0.1", &proxies, "10.0.0.3, 10.0.0.2", "10.0.0.3"},
        // A hop that is no address ends the walk at the proxy that sent it.
        {"10.0.0.1", &proxies, "1.1.1.1, garbage", "10.0.0.1"},
        {"10.0.0.1", &proxies, "1.1.1.1, 300.1.1.1, 10.0.0.2", "10.0.0.2"},
        {"10.0.0.1", &proxies, "1.1.1.1,,10.0.0.2", "10.0.0.2"},
        {"10.0.0.1", &proxies, "", "10.0.0.1"},
    };
    for (const Case &c : cases) {
        const Address caller = CallerAddress(*ParseAddress(c.peer), *c.trusted,
                                             ForwardedHops(ForwardedHeader::XForwardedFor, c.forwardedFor));
        EXPECT_EQ(AddressText(caller), c.caller) << c.peer << " / " << c.forwardedFor;
    }
}

// The three headers a proxy may be set to send, each read as its own
// grammar has it; a node that names no address reads as none.
TEST(SiteCallerAddress, EachHeaderYieldsItsHops)
{
    using Hops = std::vector<std::string>;
    const struct {
        ForwardedHeader header;
        const char *values;
        Hops hops;
    } cases[] = {
        {ForwardedHeader::XForwardedFor, " 1.1.1.1 ,2001:db8::1", {"1.1.1.1", "2001:db8::1"}},
        {ForwardedHeader::XForwardedFor, "", {}},
        {ForwardedHeader::XRealIp, "192.0.2.1", {"192.0.2.1"}},
        {ForwardedHeader::Forwarded, "for=192.0.2.60;proto=http;by=203.0.113.43", {"192.0.2.60"}},
        {ForwardedHeader::Forwarded, "For=\"[2001:db8:cafe::17]:4711\"", {"2001:db8:cafe::17"}},
        {ForwardedHeader::Forwarded, "for=\"192.0.2.43:47011\", for=198.51.100.17", {"192.0.2.43", "198.51.100.17"}},
        {ForwardedHeader::Forwarded, "proto=https; for = 192.0.2.1", {"192.0.2.1"}},
        // What nginx's "for=\"$remote_addr\"" gives for an IPv6 client.
        {ForwardedHeader::Forwarded, "for=\"2001:db8::1\"", {"2001:db8::1"}},
        {ForwardedHeader::Forwarded,
         "for=unknown, for=_hidden, by=10.0.0.1, for=\"[::1\"",
         {"unknown", "_hidden", "", "[::1"}},
        // A comma inside a quoted value does not start an element.
        {ForwardedHeader::Forwarded, "ext=\"a,b\";for=192.0.2.9", {"192.0.2.9"}},
        {ForwardedHeader::Forwarded, "for=\"[2001:db8::1]x\"", {"[2001:db8::1]x"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ForwardedHops(c.header, c.values), c.hops) << c.values;

    for (const char *name : {"X-Forwarded-For", "x-real-ip", "FORWARDED"}) {
        const std::optional<ForwardedHeader> header = ForwardedHeaderNamed(name);
        ASSERT_TRUE(header) << name;
        EXPECT_EQ(strcasecmp(ForwardedHeaderName(*header), name), 0);
    }
    EXPECT_EQ(ForwardedHeaderNamed("X-Forwarded"), std::nullopt);
    EXPECT_EQ(ForwardedHeaderNamed("Forwarded-For"), std::nullopt);

    // A Forwarded chain walked as X-Forwarded-For is.
    const std::vector<Network> proxies = {*ParseNetwork("10.0.0.0/8")};
    EXPECT_EQ(AddressText(CallerAddress(
                  *ParseAddress("10.0.0.1"), proxies,
                  ForwardedHops(ForwardedHeader::Forwarded, "for=6.6.6.6, for=\"[2001:db8::7]:1\", for=10.0.0.2"))),
              "2001:db8::7");
}

}  // namespace
}  // namespace site
