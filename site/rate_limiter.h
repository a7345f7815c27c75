// How many corrections one sender may store: a bucket of `perHour` tokens per
// sender, refilled evenly over the hour. A sender is an IPv4 address or an
// IPv6 /64, since one IPv6 host commonly holds a whole /64 to rotate through.
#pragma once

#include "address_text.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace site {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    // At most `maxSenders` are remembered; senders whose bucket is full again
    // are forgotten first, and while every remembered one is still limited a
    // new sender is refused, so a flood from many addresses costs bounded
    // memory.
    RateLimiter(unsigned perHour, std::size_t maxSenders);

    // Takes one token from the sender of `address`; false when none is left.
    bool Allow(const Address &address, Clock::time_point now);

private:
    struct Bucket {
        double tokens;
        Clock::time_point updated;
    };
    using Key = std::pair<std::uint64_t, std::uint64_t>;

    double Refilled(const Bucket &bucket, Clock::time_point now) const;
    void ForgetFullBuckets(Clock::time_point now);

    const double capacity_;
    const std::size_t maxSenders_;
    std::mutex mutex_;
    std::map<Key, Bucket> buckets_;
};

}  // namespace site
