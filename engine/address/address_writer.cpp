#include "address_writer.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

namespace tarnwell {

std::string AddressText(IpAddress address)
{
    if (!address.ipv6()) {
        // Every /getip answer of the site is one of these: glibc's inet_ntop
        // formats IPv4 through sprintf, several times the work of the four
        // numbers.
        char text[16];
        char *at = text;
        for (int shift = 24; shift >= 0; shift -= 8) {
            const unsigned number = address.ipv4() >> shift & 0xFF;
            if (shift < 24)
                *at++ = '.';
            if (number >= 100)
                *at++ = static_cast<char>('0' + number / 100);
            if (number >= 10)
                *at++ = static_cast<char>('0' + number / 10 % 10);
            *at++ = static_cast<char>('0' + number % 10);
        }
        return std::string(text, at);
    }
    const std::array<std::uint8_t, 16> bytes = Ipv6Bytes(address);
    char text[INET6_ADDRSTRLEN];
    inet_ntop(AF_INET6, bytes.data(), text, sizeof text);
    return text;
}

}  // namespace tarnwell
