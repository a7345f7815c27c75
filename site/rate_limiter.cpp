#include "rate_limiter.h"

#include <algorithm>

namespace site {

RateLimiter::RateLimiter(unsigned perHour, std::size_t maxSenders)
    : capacity_(static_cast<double>(perHour)), maxSenders_(maxSenders)
{
}

double RateLimiter::Refilled(const Bucket &bucket, Clock::time_point now) const
{
    const double hours = std::chrono::duration<double, std::ratio<3600>>(now - bucket.updated).count();
    return std::min(capacity_, bucket.tokens + std::max(0.0, hours) * capacity_);
}

void RateLimiter::ForgetFullBuckets(Clock::time_point now)
{
    std::erase_if(buckets_, [&](const auto &entry) { return Refilled(entry.second, now) >= capacity_; });
}

bool RateLimiter::Allow(const Address &address, Clock::time_point now)
{
    if (capacity_ < 1)
        return false;
    const Key key = address.family == Family::V4 ? Key{0, Ipv4Number(address)} : Key{1, Ipv6High(address)};
    std::lock_guard lock(mutex_);
    auto found = buckets_.find(key);
    if (found == buckets_.end()) {
        if (buckets_.size() >= maxSenders_)
            ForgetFullBuckets(now);
        if (buckets_.size() >= maxSenders_)
            return false;
        found = buckets_.emplace(key, Bucket{capacity_, now}).first;
    }
    Bucket &bucket = found->second;
    bucket.tokens = Refilled(bucket, now);
    bucket.updated = now;
    if (bucket.tokens < 1)
        return false;
    bucket.tokens -= 1;
    return true;
}

}  // namespace site
