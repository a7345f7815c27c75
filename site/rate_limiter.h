// How many corrections may be stored: a bucket of tokens per sender, refilled
// evenly over the hour. A sender is an IPv4 address or an IPv6 /64, since one
// IPv6 host commonly holds a whole /64 to rotate through; an IPv6 /48 (one
// site's allocation) has a wider bucket of its own, and all senders together
// one more, so that a flood from many networks cannot fill the disk.
#pragma once

#include "ip_address.h"

#include <chrono>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace site {

struct RateBudgets {
    unsigned perSender = 20;              // an IPv4 address or an IPv6 /64, an hour
    unsigned perIpv6Site = 60;            // an IPv6 /48, an hour
    unsigned total = 600;                 // every sender together, an hour
    unsigned rememberedSenders = 100000;  // buckets kept, at least 2
};

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    struct Decision {
        bool allowed = false;
        // When refused: when the bucket that ran dry holds a token again
        // (the latest of them when several did); nullopt when a budget is 0
        // and none ever returns.
        std::optional<std::chrono::seconds> retryAfter;
    };

    // At most `budgets.rememberedSenders` buckets are kept (a /64 and its /48
    // are two); past that the one idle the longest is forgotten, so a new
    // sender is never refused because others flooded, and memory stays
    // bounded. A forgotten sender starts again with a full bucket; the total
    // budget still bounds what all of them store.
    explicit RateLimiter(const RateBudgets &budgets);

    // Takes one token from each bucket the sender of `address` draws on, or
    // none when any of them is empty.
    Decision Take(const tarnwell::IpAddress &address, Clock::time_point now);

private:
    struct Bucket {
        double tokens;
        Clock::time_point updated;
    };
    enum class Kind : std::uint8_t { Ipv4, Ipv6Sender, Ipv6Site };
    struct Key {
        Kind kind;
        std::uint64_t value;
        bool operator==(const Key &other) const { return kind == other.kind && value == other.value; }
    };
    struct KeyHash {
        std::size_t operator()(const Key &key) const
        {
            return std::hash<std::uint64_t>()(key.value * 4 + static_cast<std::uint64_t>(key.kind));
        }
    };
    struct Remembered {
        Key key;
        Bucket bucket;
    };

    Bucket &Remember(const Key &key, double capacity, Clock::time_point now);

    const RateBudgets budgets_;
    std::mutex mutex_;
    Bucket total_;
    // Most recently used first.
    std::list<Remembered> byUse_;
    std::unordered_map<Key, std::list<Remembered>::iterator, KeyHash> buckets_;
};

}  // namespace site
