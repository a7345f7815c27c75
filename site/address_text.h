// Addresses as the site accepts them: only a literal address, never the
// engine's loose reading of any text as a dotted IPv4 address, so that a
// typing mistake is refused instead of answered for some other address.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sockaddr;

namespace site {

enum class Family { V4, V6 };

struct Address {
    Family family = Family::V4;
    // Network order: the first four bytes for IPv4, all sixteen for IPv6.
    std::array<std::uint8_t, 16> bytes{};
};

// A dotted quad of four decimal numbers 0-255 (one to three digits each), or
// IPv6 text as inet_pton reads it (no zone, no blanks). An IPv4-mapped IPv6
// address (::ffff:a.b.c.d) is the IPv4 address it maps.
std::optional<Address> ParseAddress(std::string_view text);

// The address from a socket's peer, with the same mapping.
std::optional<Address> AddressFromSocket(const sockaddr *peer);

// The usual text: a.b.c.d, or the compressed lower-case IPv6 form.
std::string AddressText(const Address &address);

// IPv4 as one number, a.b.c.d with a in the top byte.
std::uint32_t Ipv4Number(const Address &address);
// The upper and lower 64 bits of an IPv6 address.
std::uint64_t Ipv6High(const Address &address);
std::uint64_t Ipv6Low(const Address &address);

// A network `address/length`, as trusted proxies and corrections name them.
struct Network {
    Address first;
    int prefixLength = 0;
};

std::optional<Network> ParseNetwork(std::string_view text);
bool Contains(const Network &network, const Address &address);

// The last address of a network.
Address LastAddress(const Network &network);

// Byte order equals numeric order within one family.
bool operator==(const Address &a, const Address &b);
bool LessOrEqual(const Address &a, const Address &b);

}  // namespace site
