// Settles overlapping and repeated ranges: the range that came first keeps
// every address it covers, and a later range receives only the pieces that
// are still free, each piece an index entry for its record.
#pragma once

#include <cstdint>
#include <map>

namespace tarnwell {

class RangeCoverage {
public:
    // Gives what is still free of [start, end] to `record`. A range whose end
    // lies below its start covers no address and changes nothing.
    void give(uint32_t start, uint32_t end, uint32_t record);

    // Range start to record offset, in address order.
    const std::map<uint32_t, uint32_t> &index() const { return index_; }

private:
    void enter(uint32_t start, uint32_t last, uint32_t record);

    std::map<uint32_t, uint32_t> covered_;  // piece start to its last address
    std::map<uint32_t, uint32_t> index_;
};

}  // namespace tarnwell
