#include "address_reader.h"

#include <string>

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

namespace tarnwell {
namespace {

// "0000:0000:0000:0000:0000:ffff:255.255.255.255": nothing longer can be an
// address in any form, so a long text is refused before it is copied.
constexpr std::size_t kLongestAddressText = 45;

// Four decimal parts of one to three digits, each at most 255.
std::optional<std::uint32_t> readDottedQuad(std::string_view text, bool leadingZeros)
{
    std::uint32_t value = 0;
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != '.')
                return std::nullopt;
            ++at;
        }
        if (!leadingZeros && at + 1 < text.size() && text[at] == '0' && text[at + 1] >= '0' && text[at + 1] <= '9')
            return std::nullopt;
        unsigned number = 0;
        std::size_t digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 4) {
            number = number * 10 + static_cast<unsigned>(text[at++] - '0');
            ++digits;
        }
        if (digits == 0 || digits > 3 || number > 255)
            return std::nullopt;
        value = value << 8 | number;
    }
    if (at != text.size())
        return std::nullopt;
    return value;
}

std::string dottedText(std::uint32_t value)
{
    return std::to_string(value >> 24) + '.' + std::to_string(value >> 16 & 0xFF) + '.' +
           std::to_string(value >> 8 & 0xFF) + '.' + std::to_string(value & 0xFF);
}

std::optional<IpAddress> readIpv6(std::string_view text, bool leadingZeros)
{
    std::string terminated(text);
    // A dotted tail is read by the dotted-quad reader above and handed on
    // rewritten, so that its leading zeros mean what they mean in IPv4 text
    // on every system: Windows' inet_pton takes "::01.2.3.4", glibc's does not.
    const std::size_t lastColon = terminated.rfind(':');
    if (terminated.find('.', lastColon) != std::string::npos) {
        const std::optional<std::uint32_t> tail = readDottedQuad(text.substr(lastColon + 1), leadingZeros);
        if (!tail)
            return std::nullopt;
        terminated.replace(lastColon + 1, std::string::npos, dottedText(*tail));
    }
    // inet_pton reads a terminated text: an embedded zero would end it early.
    if (terminated.find('\0') != std::string::npos)
        return std::nullopt;
    in6_addr parsed;
    if (inet_pton(AF_INET6, terminated.c_str(), &parsed) != 1)
        return std::nullopt;
    return FromIpv6Bytes(parsed.s6_addr);
}

}  // namespace

std::optional<IpAddress> ReadAddress(std::string_view text, AddressForms forms)
{
    if (text.size() > kLongestAddressText)
        return std::nullopt;
    std::optional<IpAddress> address;
    if (text.find(':') == std::string_view::npos) {
        if (const std::optional<std::uint32_t> v4 = readDottedQuad(text, forms.leadingZeros))
            address = IpAddress::V4(*v4);
    } else {
        address = readIpv6(text, forms.leadingZeros);
    }
    if (address && forms.mappedAsIpv4)
        return Unmapped(*address);
    return address;
}

std::optional<IpAddress> ReadAddress(std::u16string_view text, AddressForms forms)
{
    if (text.size() > kLongestAddressText)
        return std::nullopt;
    std::string narrow;
    for (const char16_t c : text) {
        if (c >= 0x80)
            return std::nullopt;
        narrow += static_cast<char>(c);
    }
    return ReadAddress(narrow, forms);
}

IpAddress Unmapped(IpAddress address)
{
    if (address.ipv6() && address.high == 0 && address.low >> 32 == 0xFFFF)
        return IpAddress::V4(address.ipv4());
    return address;
}

}  // namespace tarnwell
