#include "connection_limits.h"

#include "caller_address.h"

namespace site {

namespace {

template <typename Key>
unsigned CountOf(const std::unordered_map<Key, unsigned> &counts, Key key)
{
    const auto found = counts.find(key);
    return found == counts.end() ? 0 : found->second;
}

// Adds one, or takes one away and forgets a key at zero, so the tables hold
// only clients with open connections.
template <typename Key>
void Change(std::unordered_map<Key, unsigned> &counts, Key key, bool opened)
{
    if (opened) {
        ++counts[key];
        return;
    }
    const auto found = counts.find(key);
    if (found != counts.end() && --found->second == 0)
        counts.erase(found);
}

}  // namespace

ConnectionLimits::ConnectionLimits(const ConnectionBudgets &budgets, std::vector<tarnwell::Network> unlimited)
    : budgets_(budgets), unlimited_(std::move(unlimited))
{
}

bool ConnectionLimits::Unlimited(const tarnwell::IpAddress &address) const
{
    return IsTrusted(unlimited_, address);
}

bool ConnectionLimits::Allows(const tarnwell::IpAddress &address) const
{
    if (Unlimited(address))
        return true;
    std::lock_guard lock(mutex_);
    if (!address.ipv6())
        return CountOf(ipv4_, address.ipv4()) < budgets_.perClient;
    const std::uint64_t high = address.high;
    return CountOf(ipv6Clients_, high) < budgets_.perClient && CountOf(ipv6Sites_, high >> 16) < budgets_.perIpv6Site;
}

void ConnectionLimits::Opened(const tarnwell::IpAddress &address)
{
    Count(address, true);
}

void ConnectionLimits::Closed(const tarnwell::IpAddress &address)
{
    Count(address, false);
}

void ConnectionLimits::Count(const tarnwell::IpAddress &address, bool opened)
{
    if (Unlimited(address))
        return;
    std::lock_guard lock(mutex_);
    if (!address.ipv6()) {
        Change(ipv4_, address.ipv4(), opened);
    } else {
        Change(ipv6Clients_, address.high, opened);
        Change(ipv6Sites_, address.high >> 16, opened);
    }
}

}  // namespace site
