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

bool ConnectionLimits::Open(const tarnwell::IpAddress &address)
{
    if (Unlimited(address))
        return true;
    std::lock_guard lock(mutex_);
    if (!address.ipv6()) {
        const std::uint32_t client = address.ipv4();
        if (CountOf(ipv4_, client) >= budgets_.perClient)
            return false;
        Change(ipv4_, client, true);
        return true;
    }
    const std::uint64_t client = address.high;
    if (CountOf(ipv6Clients_, client) >= budgets_.perClient ||
        CountOf(ipv6Sites_, client >> 16) >= budgets_.perIpv6Site)
        return false;
    Change(ipv6Clients_, client, true);
    Change(ipv6Sites_, client >> 16, true);
    return true;
}

void ConnectionLimits::Closed(const tarnwell::IpAddress &address)
{
    if (Unlimited(address))
        return;
    std::lock_guard lock(mutex_);
    if (!address.ipv6()) {
        Change(ipv4_, address.ipv4(), false);
    } else {
        Change(ipv6Clients_, address.high, false);
        Change(ipv6Sites_, address.high >> 16, false);
    }
}

}  // namespace site
