/*
 * Reads "address/length" text into a range whose first address has its host bits cleared. The
 * clearing, the last address and the membership test all use one host mask, kept as two 64-bit
 * halves. Contains compares against the stored first address directly, so a Network built by hand
 * must have those bits clear already.
 */
#include "network.h"

namespace tarnwell {
namespace {

int widthOf(Family family)
{
    return family == Family::V4 ? 32 : 128;
}

// The bits behind the prefix, over the 128-bit number.
IpAddress hostMask(const Network &network)
{
    const int hostBits = widthOf(network.first.family) - network.length;
    IpAddress mask{network.first.family, 0, 0};
    // Shifting a 64-bit value by 64 is undefined, so a full half is set whole. A V6 /64 has 64
    // host bits: low is all ones and high is (1 << 0) - 1 = 0.
    if (hostBits >= 64) {
        mask.low = ~std::uint64_t{0};
        mask.high = hostBits == 128 ? ~std::uint64_t{0} : (std::uint64_t{1} << (hostBits - 64)) - 1;
    } else {
        mask.low = hostBits == 0 ? 0 : (std::uint64_t{1} << hostBits) - 1;
    }
    return mask;
}

}  // namespace

std::optional<Network> NetworkOfLength(IpAddress base, std::string_view length)
{
    // Three digits keep bits at 999 or less, so the sum below cannot overflow.
    if (length.empty() || length.size() > 3)
        return std::nullopt;
    int bits = 0;
    for (const char digit : length) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        bits = bits * 10 + (digit - '0');
    }
    if (bits > widthOf(base.family))
        return std::nullopt;
    Network network{base, bits};
    const IpAddress host = hostMask(network);
    network.first.high &= ~host.high;
    network.first.low &= ~host.low;
    return network;
}

std::optional<Network> ReadNetwork(std::string_view text, AddressForms forms)
{
    const std::size_t slash = text.find('/');
    const std::optional<IpAddress> base = ReadAddress(text.substr(0, slash), forms);
    if (!base)
        return std::nullopt;
    if (slash == std::string_view::npos)
        return Network{*base, widthOf(base->family)};
    return NetworkOfLength(*base, text.substr(slash + 1));
}

IpAddress LastAddress(const Network &network)
{
    const IpAddress host = hostMask(network);
    return {network.first.family, network.first.high | host.high, network.first.low | host.low};
}

bool Contains(const Network &network, IpAddress address)
{
    const IpAddress host = hostMask(network);
    return address.family == network.first.family && (address.high & ~host.high) == network.first.high &&
           (address.low & ~host.low) == network.first.low;
}

}  // namespace tarnwell
