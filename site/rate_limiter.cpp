#include "rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace site {

namespace {

constexpr double kSecondsAnHour = 3600;

// The bucket's tokens now: what it held, plus what the time since gave back,
// up to its capacity.
void Refill(double &tokens, RateLimiter::Clock::time_point &updated, double capacity,
            RateLimiter::Clock::time_point now)
{
    const double seconds = std::max(0.0, std::chrono::duration<double>(now - updated).count());
    tokens = std::min(capacity, tokens + seconds * capacity / kSecondsAnHour);
    updated = std::max(updated, now);
}

}  // namespace

RateLimiter::RateLimiter(const RateBudgets &budgets)
    : budgets_(budgets), total_{static_cast<double>(budgets.total), Clock::time_point{}}
{
}

RateLimiter::Bucket &RateLimiter::Remember(const Key &key, double capacity, Clock::time_point now)
{
    const auto found = buckets_.find(key);
    if (found != buckets_.end()) {
        byUse_.splice(byUse_.begin(), byUse_, found->second);
        return found->second->bucket;
    }
    if (buckets_.size() >= std::max<std::size_t>(budgets_.rememberedSenders, 2)) {
        buckets_.erase(byUse_.back().key);
        byUse_.pop_back();
    }
    byUse_.push_front({key, {capacity, now}});
    buckets_.emplace(key, byUse_.begin());
    return byUse_.front().bucket;
}

RateLimiter::Decision RateLimiter::Take(const tarnwell::IpAddress &address, Clock::time_point now)
{
    struct Draw {
        Bucket *bucket;
        double capacity;
    };
    Draw draws[3];
    std::size_t count = 0;
    std::lock_guard lock(mutex_);
    draws[count++] = {&total_, static_cast<double>(budgets_.total)};
    const double perSender = budgets_.perSender;
    if (!address.ipv6()) {
        draws[count++] = {&Remember({Kind::Ipv4, address.ipv4()}, perSender, now), perSender};
    } else {
        const std::uint64_t high = address.high;
        const double perSite = budgets_.perIpv6Site;
        // The /48 first: remembering the /64 may forget the idlest bucket,
        // and the /48 just used is the freshest.
        draws[count++] = {&Remember({Kind::Ipv6Site, high >> 16}, perSite, now), perSite};
        draws[count++] = {&Remember({Kind::Ipv6Sender, high}, perSender, now), perSender};
    }

    Decision decision;
    double wait = 0;
    bool never = false;
    for (std::size_t i = 0; i < count; ++i) {
        Bucket &bucket = *draws[i].bucket;
        Refill(bucket.tokens, bucket.updated, draws[i].capacity, now);
        if (bucket.tokens >= 1)
            continue;
        if (draws[i].capacity < 1)
            never = true;
        else
            wait = std::max(wait, (1 - bucket.tokens) * kSecondsAnHour / draws[i].capacity);
    }
    if (never)
        return decision;
    if (wait > 0) {
        decision.retryAfter = std::chrono::seconds(static_cast<std::int64_t>(std::ceil(wait)));
        return decision;
    }
    for (std::size_t i = 0; i < count; ++i)
        draws[i].bucket->tokens -= 1;
    decision.allowed = true;
    return decision;
}

}  // namespace site
