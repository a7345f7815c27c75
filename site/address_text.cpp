#include "address_text.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace site {

namespace {

constexpr std::size_t kLongestIpv6Text = INET6_ADDRSTRLEN - 1;

std::optional<Address> ParseDottedQuad(std::string_view text)
{
    Address address;
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != '.')
                return std::nullopt;
            ++at;
        }
        // A leading zero is refused, as inet_pton and the windows refuse it:
        // other readers take "010" for eight, so no one reading would be safe.
        if (at + 1 < text.size() && text[at] == '0' && text[at + 1] >= '0' && text[at + 1] <= '9')
            return std::nullopt;
        unsigned value = 0;
        std::size_t digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 4) {
            value = value * 10 + static_cast<unsigned>(text[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return std::nullopt;
        address.bytes[static_cast<std::size_t>(part)] = static_cast<std::uint8_t>(value);
    }
    if (at != text.size())
        return std::nullopt;
    return address;
}

bool IsMappedIpv4(const std::uint8_t *bytes)
{
    static constexpr std::uint8_t prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::memcmp(bytes, prefix, sizeof prefix) == 0;
}

Address FromIpv6Bytes(const std::uint8_t *bytes)
{
    Address address;
    if (IsMappedIpv4(bytes)) {
        std::copy(bytes + 12, bytes + 16, address.bytes.begin());
        return address;
    }
    address.family = Family::V6;
    std::copy(bytes, bytes + 16, address.bytes.begin());
    return address;
}

int ByteCount(Family family)
{
    return family == Family::V4 ? 4 : 16;
}

}  // namespace

std::optional<Address> ParseAddress(std::string_view text)
{
    if (text.find(':') == std::string_view::npos)
        return ParseDottedQuad(text);
    // inet_pton reads a terminated text; an embedded zero or an overlong text
    // is no address.
    if (text.size() > kLongestIpv6Text || text.find('\0') != std::string_view::npos)
        return std::nullopt;
    char terminated[kLongestIpv6Text + 1];
    std::memcpy(terminated, text.data(), text.size());
    terminated[text.size()] = '\0';
    in6_addr parsed;
    if (inet_pton(AF_INET6, terminated, &parsed) != 1)
        return std::nullopt;
    return FromIpv6Bytes(parsed.s6_addr);
}

std::optional<Address> AddressFromSocket(const sockaddr *peer)
{
    if (!peer)
        return std::nullopt;
    if (peer->sa_family == AF_INET) {
        sockaddr_in v4;
        std::memcpy(&v4, peer, sizeof v4);
        Address address;
        std::memcpy(address.bytes.data(), &v4.sin_addr, 4);
        return address;
    }
    if (peer->sa_family == AF_INET6) {
        sockaddr_in6 v6;
        std::memcpy(&v6, peer, sizeof v6);
        return FromIpv6Bytes(v6.sin6_addr.s6_addr);
    }
    return std::nullopt;
}

std::string AddressText(const Address &address)
{
    if (address.family == Family::V4) {
        // Every /getip answer is one of these: glibc's inet_ntop formats
        // IPv4 through sprintf, several times the work of the four numbers.
        std::string text;
        text.reserve(INET_ADDRSTRLEN);
        for (std::size_t i = 0; i < 4; ++i) {
            const unsigned number = address.bytes[i];
            if (i > 0)
                text += '.';
            if (number >= 100)
                text += static_cast<char>('0' + number / 100);
            if (number >= 10)
                text += static_cast<char>('0' + number / 10 % 10);
            text += static_cast<char>('0' + number % 10);
        }
        return text;
    }
    char text[INET6_ADDRSTRLEN];
    inet_ntop(AF_INET6, address.bytes.data(), text, sizeof text);
    return text;
}

std::uint32_t Ipv4Number(const Address &address)
{
    return static_cast<std::uint32_t>(address.bytes[0]) << 24 | static_cast<std::uint32_t>(address.bytes[1]) << 16 |
           static_cast<std::uint32_t>(address.bytes[2]) << 8 | address.bytes[3];
}

namespace {

std::uint64_t BigEndian64(const std::uint8_t *bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = value << 8 | bytes[i];
    return value;
}

}  // namespace

std::uint64_t Ipv6High(const Address &address)
{
    return BigEndian64(address.bytes.data());
}

std::uint64_t Ipv6Low(const Address &address)
{
    return BigEndian64(address.bytes.data() + 8);
}

std::optional<Network> ParseNetwork(std::string_view text)
{
    const std::size_t slash = text.find('/');
    const std::optional<Address> first = ParseAddress(text.substr(0, slash));
    if (!first)
        return std::nullopt;
    const int maxLength = ByteCount(first->family) * 8;
    if (slash == std::string_view::npos)
        return Network{*first, maxLength};
    const std::string_view digits = text.substr(slash + 1);
    if (digits.empty() || digits.size() > 3)
        return std::nullopt;
    int length = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        length = length * 10 + (digit - '0');
    }
    if (length > maxLength)
        return std::nullopt;
    Network network{*first, length};
    // Keep the network's first address, whatever host bits the text carried.
    for (int bit = length; bit < maxLength; ++bit)
        network.first.bytes[static_cast<std::size_t>(bit / 8)] &= static_cast<std::uint8_t>(~(0x80u >> (bit % 8)));
    return network;
}

bool Contains(const Network &network, const Address &address)
{
    if (network.first.family != address.family)
        return false;
    for (int bit = 0; bit < network.prefixLength; ++bit) {
        const std::size_t byte = static_cast<std::size_t>(bit / 8);
        const unsigned mask = 0x80u >> (bit % 8);
        if ((network.first.bytes[byte] & mask) != (address.bytes[byte] & mask))
            return false;
    }
    return true;
}

Address LastAddress(const Network &network)
{
    Address last = network.first;
    for (int bit = network.prefixLength; bit < ByteCount(last.family) * 8; ++bit)
        last.bytes[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(0x80u >> (bit % 8));
    return last;
}

bool operator==(const Address &a, const Address &b)
{
    return a.family == b.family && a.bytes == b.bytes;
}

bool LessOrEqual(const Address &a, const Address &b)
{
    return a.family == b.family && a.bytes <= b.bytes;
}

}  // namespace site
