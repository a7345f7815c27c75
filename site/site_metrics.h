// What the site has done since it started, counted without a lock, and
// written in Prometheus' text exposition format (version 0.0.4) for /metrics.
// What every request counts is counted apart by each thread (summed when
// written out): one counter written by all workers would move between their
// processors' caches on every request.
#pragma once

#include "answer.h"
#include "routes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace site {

enum class CorrectionResult { Stored, Invalid, Limited, Unsaved };

class SiteMetrics {
public:
    // A status outside 100-599 is not counted (no reply has one).
    void CountRequest(Endpoint endpoint, unsigned status);
    void CountLookup() { Mine().lookups.fetch_add(1, std::memory_order_relaxed); }
    void CountCorrection(CorrectionResult result);
    void CountReload() { reloads_.fetch_add(1, std::memory_order_relaxed); }
    // A connection the HTTP library refused at accept (a limit reached).
    void CountRefusedConnection() { refusedConnections_.fetch_add(1, std::memory_order_relaxed); }

    // Every counter, and a gauge of records and an info line of the edition
    // for each loaded database.
    std::string Text(const std::vector<DatabaseRow> &databases) const;

private:
    static constexpr unsigned kFirstStatus = 100;
    static constexpr unsigned kStatuses = 500;
    static constexpr std::size_t kEndpoints = static_cast<std::size_t>(Endpoint::Unknown) + 1;
    static constexpr std::size_t kResults = static_cast<std::size_t>(CorrectionResult::Unsaved) + 1;

    // Threads past the count share theirs.
    static constexpr std::size_t kShards = 16;
    struct alignas(64) Shard {
        std::array<std::array<std::atomic<std::uint64_t>, kStatuses>, kEndpoints> requests{};
        std::atomic<std::uint64_t> lookups{0};
    };
    Shard &Mine();

    std::unique_ptr<Shard[]> shards_ = std::make_unique<Shard[]>(kShards);
    std::array<std::atomic<std::uint64_t>, kResults> corrections_{};
    std::atomic<std::uint64_t> reloads_{0};
    std::atomic<std::uint64_t> refusedConnections_{0};
};

}  // namespace site
