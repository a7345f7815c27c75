// What the site has done since it started, counted without a lock, and
// written in Prometheus' text exposition format (version 0.0.4) for /metrics.
#pragma once

#include "answer.h"
#include "routes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace site {

enum class CorrectionResult { Stored, Invalid, Limited, Unsaved };

class SiteMetrics {
public:
    // A status outside 100-599 is not counted (no reply has one).
    void CountRequest(Endpoint endpoint, unsigned status);
    void CountLookup() { lookups_.fetch_add(1, std::memory_order_relaxed); }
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

    std::array<std::array<std::atomic<std::uint64_t>, kStatuses>, kEndpoints> requests_{};
    std::array<std::atomic<std::uint64_t>, kResults> corrections_{};
    std::atomic<std::uint64_t> lookups_{0};
    std::atomic<std::uint64_t> reloads_{0};
    std::atomic<std::uint64_t> refusedConnections_{0};
};

}  // namespace site
