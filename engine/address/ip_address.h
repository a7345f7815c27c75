// An address of either family, the one type every layer above the C
// interface passes around: the engine's lookups, the converter's lists, the
// site and the window. As one 128-bit number, so that order and arithmetic
// are those of the numbers; an IPv4 address lies in the low 32 bits.
#pragma once

#include "tarnwell.h"

#include <array>
#include <compare>
#include <cstdint>

namespace tarnwell {

enum class Family : std::uint8_t { V4, V6 };

struct IpAddress {
    Family family = Family::V4;
    std::uint64_t high = 0;  // IPv6: groups 7 to 4, the /64 prefix; IPv4: 0
    std::uint64_t low = 0;   // IPv6: groups 3 to 0; IPv4: the address

    static constexpr IpAddress V4(std::uint32_t ip) { return {Family::V4, 0, ip}; }
    static constexpr IpAddress V6(std::uint64_t high, std::uint64_t low) { return {Family::V6, high, low}; }

    constexpr bool ipv6() const { return family == Family::V6; }
    constexpr std::uint32_t ipv4() const { return static_cast<std::uint32_t>(low); }

    // IPv4 before IPv6, then by number.
    auto operator<=>(const IpAddress &) const = default;
};

constexpr IpAddress kLastIpv4 = IpAddress::V4(0xFFFFFFFF);
constexpr IpAddress kLastIpv6 = IpAddress::V6(~std::uint64_t{0}, ~std::uint64_t{0});

// The neighbours of an address in its family; callers never step past either
// end of it.
constexpr IpAddress Successor(IpAddress a)
{
    if (++a.low == 0)
        ++a.high;
    return a;
}

constexpr IpAddress Predecessor(IpAddress a)
{
    if (a.low-- == 0)
        --a.high;
    return a;
}

// The sixteen bytes of an IPv6 address in network order, as sockets,
// inet_pton and inet_ntop hold them.
constexpr std::array<std::uint8_t, 16> Ipv6Bytes(IpAddress a)
{
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < 8; ++i) {
        bytes[i] = static_cast<std::uint8_t>(a.high >> (56 - 8 * i));
        bytes[i + 8] = static_cast<std::uint8_t>(a.low >> (56 - 8 * i));
    }
    return bytes;
}

constexpr IpAddress FromIpv6Bytes(const std::uint8_t *bytes)
{
    IpAddress a = IpAddress::V6(0, 0);
    for (std::size_t i = 0; i < 8; ++i) {
        a.high = a.high << 8 | bytes[i];
        a.low = a.low << 8 | bytes[i + 8];
    }
    return a;
}

// The C interface's IPv6 number holds its halves the other way round, low
// first; these two are the only place that crosses between them.
constexpr Ipv6Address ToIpv6Address(IpAddress a)
{
    return Ipv6Address{a.low, a.high};
}

constexpr IpAddress FromIpv6Address(Ipv6Address a)
{
    return IpAddress::V6(a.high, a.low);
}

}  // namespace tarnwell
