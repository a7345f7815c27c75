// How many connections one client may hold open: an IPv4 address or an IPv6
// /64 (one IPv6 host commonly holds a whole /64), and, wider, an IPv6 /48.
// Counted by the site rather than by the HTTP library, whose own limit counts
// each IPv6 address apart; trusted proxies are not limited, since all their
// clients share their address.
#pragma once

#include "network.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace site {

struct ConnectionBudgets {
    unsigned perClient = 128;    // an IPv4 address or an IPv6 /64
    unsigned perIpv6Site = 512;  // an IPv6 /48
};

class ConnectionLimits {
public:
    ConnectionLimits(const ConnectionBudgets &budgets, std::vector<tarnwell::Network> unlimited);

    // True when `address` holds fewer connections than its budgets allow.
    bool Allows(const tarnwell::IpAddress &address) const;
    // A connection from `address` opened and closed. Allows and Opened are
    // two steps, so connections accepted at the same moment on several
    // threads may pass a budget by as many.
    void Opened(const tarnwell::IpAddress &address);
    void Closed(const tarnwell::IpAddress &address);

private:
    bool Unlimited(const tarnwell::IpAddress &address) const;
    void Count(const tarnwell::IpAddress &address, bool opened);

    const ConnectionBudgets budgets_;
    const std::vector<tarnwell::Network> unlimited_;
    mutable std::mutex mutex_;
    // Open connections under each IPv4 address, IPv6 /64 and IPv6 /48 that
    // has any.
    std::unordered_map<std::uint32_t, unsigned> ipv4_;
    std::unordered_map<std::uint64_t, unsigned> ipv6Clients_;
    std::unordered_map<std::uint64_t, unsigned> ipv6Sites_;
};

}  // namespace site
