#include "caller_address.h"

#include "address_writer.h"
#include "network.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <string>

namespace site {
namespace {

TEST(SiteCallerAddress, ForwardedHeadersCountOnlyFromTrustedProxies)
{
    const std::vector<tarnwell::Network> proxies = {*tarnwell::ReadNetwork("10.0.0.0/8", tarnwell::kSiteForms),
                                                    *tarnwell::ReadNetwork("fd00::/8", tarnwell::kSiteForms)};
    struct Case {
        const char *peer;
        const std::vector<tarnwell::Network> *trusted;
        const char *forwardedFor;
        const char *caller;
    };
    const std::vector<tarnwell::Network> none;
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
        const tarnwell::IpAddress caller =
            CallerAddress(*tarnwell::ReadAddress(c.peer, tarnwell::kSiteForms), *c.trusted,
                          ForwardedHops(ForwardedHeader::XForwardedFor, c.forwardedFor));
        EXPECT_EQ(tarnwell::AddressText(caller), c.caller) << c.peer << " / " << c.forwardedFor;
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
    const std::vector<tarnwell::Network> proxies = {*tarnwell::ReadNetwork("10.0.0.0/8", tarnwell::kSiteForms)};
    EXPECT_EQ(tarnwell::AddressText(CallerAddress(
                  *tarnwell::ReadAddress("10.0.0.1", tarnwell::kSiteForms), proxies,
                  ForwardedHops(ForwardedHeader::Forwarded, "for=6.6.6.6, for=\"[2001:db8::7]:1\", for=10.0.0.2"))),
              "2001:db8::7");
}

}  // namespace
}  // namespace site
