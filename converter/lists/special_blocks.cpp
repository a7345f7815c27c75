#include "special_blocks.h"

#include "range_overlay.h"

namespace tarnwell {
namespace {

// From IANA's "IPv4 Special-Purpose Address Registry" and "IPv6 Special-Purpose
// Address Registry" as published in 2025 (the IPv6 one with 3fff::/20 and
// 5f00::/16, both added in 2024), with the multicast, link-local and
// unique-local blocks of IANA's "IPv4 Multicast Address Space Registry" and
// "Internet Protocol Version 6 Address Space" registry. Left to the lists: the
// blocks the registries call globally reachable (Teredo 2001::/32, AS112,
// 6to4 2002::/16, whose addresses are routed and which the engine answers from
// the IPv4 address they carry, NAT64 64:ff9b::/96 likewise). The texts are QQWry.dat's:
// 127.0.0.1 本机地址, 192.168.1.1 局域网 对方和您在同一内部网, 169.254.1.1 本地 链路,
// 100.64.0.1 运营商级NAT, 192.0.2.1 IANA 保留地址, 240.0.0.1 IANA保留地址,
// 224.0.0.1 and 239.255.255.250 IANA保留地址 用于多点传送; its placeholders
// ("CZ88.NET", "IP") are left out.
constexpr const char *kLoopback = "本机地址";
constexpr const char *kPrivate = "局域网";
constexpr const char *kPrivateLocal = "对方和您在同一内部网";
constexpr const char *kReserved = "IANA保留地址";
constexpr const char *kMulticastLocal = "用于多点传送";

constexpr SpecialBlock kBlocks[] = {
    {"0.0.0.0/8", kReserved, "", "this network"},
    {"10.0.0.0/8", kPrivate, kPrivateLocal, "private-use"},
    {"100.64.0.0/10", "运营商级NAT", "", "shared address space"},
    {"127.0.0.0/8", kLoopback, "", "loopback"},
    {"169.254.0.0/16", "本地", "链路", "link local"},
    {"172.16.0.0/12", kPrivate, kPrivateLocal, "private-use"},
    {"192.0.0.0/24", kReserved, "", "IETF protocol assignments"},
    {"192.0.2.0/24", kReserved, "", "documentation (TEST-NET-1)"},
    {"192.88.99.0/24", kReserved, "", "deprecated 6to4 relay anycast"},
    {"192.168.0.0/16", kPrivate, kPrivateLocal, "private-use"},
    {"198.18.0.0/15", kReserved, "", "benchmarking"},
    {"198.51.100.0/24", kReserved, "", "documentation (TEST-NET-2)"},
    {"203.0.113.0/24", kReserved, "", "documentation (TEST-NET-3)"},
    {"224.0.0.0/4", kReserved, kMulticastLocal, "multicast"},
    {"240.0.0.0/4", kReserved, "", "reserved, and the limited broadcast 255.255.255.255"},
    // Sixlode.db keys IPv6 by /64: the loopback ::1/128 answers for its /64,
    // which holds only special addresses (the unspecified ::, the IPv4-mapped
    // ::ffff:0:0/96, the deprecated IPv4-compatible ::/96).
    {"::/64", kLoopback, "", "loopback, unspecified, IPv4-mapped"},
    {"64:ff9b:1::/48", kPrivate, "", "IPv4-IPv6 translation, local use"},
    {"100::/64", kReserved, "", "discard-only"},
    {"2001:2::/48", kReserved, "", "benchmarking"},
    {"2001:10::/28", kReserved, "", "deprecated ORCHID"},
    {"2001:20::/28", kReserved, "", "ORCHIDv2"},
    {"2001:db8::/32", kReserved, "", "documentation"},
    {"3fff::/20", kReserved, "", "documentation"},
    {"5f00::/16", kReserved, "", "segment routing (SRv6) SIDs"},
    {"fc00::/7", kPrivate, kPrivateLocal, "unique-local"},
    {"fe80::/10", "本地", "链路", "link-local unicast"},
    {"ff00::/8", kReserved, kMulticastLocal, "multicast"},
};

}  // namespace

const std::span<const SpecialBlock> kSpecialBlocks(kBlocks);

void LaySpecialBlocks(RangeList &country, RangeList &local)
{
    const bool ipv6 = country.ipv6;
    // A text a block each: laying them joins equal texts.
    RangeList blockCountry, blockLocal;
    blockCountry.ipv6 = blockLocal.ipv6 = ipv6;
    for (const SpecialBlock &block : kSpecialBlocks) {
        IpAddress first, last;
        if (!ReadNetwork(block.network, first, last) || first.ipv6() != ipv6)
            continue;
        blockCountry.ranges.give(first, last, static_cast<uint32_t>(blockCountry.texts.size()));
        blockLocal.ranges.give(first, last, static_cast<uint32_t>(blockLocal.texts.size()));
        blockCountry.texts.emplace_back(block.country);
        blockLocal.texts.emplace_back(block.local);
    }
    LayRanges(country, blockCountry, Precedence::Over);
    LayRanges(local, blockLocal, Precedence::Over);
}

}  // namespace tarnwell
