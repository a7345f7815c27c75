#include "range_coverage.h"

namespace tarnwell {

void RangeCoverage::enter(uint32_t start, uint32_t last, uint32_t record)
{
    // The first entry for a start stays: an earlier range keeps its start even
    // where a piece of a later one begins at the same address.
    covered_.try_emplace(start, last);
    index_.try_emplace(start, record);
}

void RangeCoverage::give(uint32_t start, uint32_t end, uint32_t record)
{
    if (end < start)
        return;
    // Walk the stored pieces downwards from the last one starting below `end`,
    // handing out the gaps above each. A piece starting exactly at `end` is not
    // consulted: its start stays in the index, so `end` keeps its earlier owner.
    uint32_t upper = end;
    auto it = covered_.lower_bound(end);
    while (it != covered_.begin()) {
        --it;
        const uint32_t pieceStart = it->first;
        const uint32_t pieceLast = it->second;
        if (pieceLast < start) {
            enter(start, upper, record);
            return;
        }
        if (pieceLast < upper)
            enter(pieceLast + 1, upper, record);
        if (pieceStart <= start)
            return;
        upper = pieceStart - 1;
    }
    enter(start, upper, record);
}

}  // namespace tarnwell
