// Settles overlapping and repeated ranges: the range given first keeps every
// address it covers, and a later range receives only the pieces that are
// still free, each piece an index entry for its record.
#pragma once

#include <cstdint>
#include <iterator>
#include <map>

namespace tarnwell {

inline uint32_t Successor(uint32_t a)
{
    return a + 1;
}
inline uint32_t Predecessor(uint32_t a)
{
    return a - 1;
}

// What a range received of its addresses.
enum class Given { Nothing, Part, Whole };

// Key is an address type ordered by < and compared by ==, with Successor and
// Predecessor.
template <class Key, class Record = uint32_t>
class RangeCoverage {
public:
    struct Piece {
        Key last;
        Record record;
    };

    // Gives what is still free of [start, end] to `record`. A range whose end
    // lies below its start covers no address.
    Given give(Key start, Key end, Record record)
    {
        if (end < start)
            return Given::Nothing;
        // The stretches of taken addresses that overlap the range are walked
        // once and merged into one stretch with it, so that no later range
        // walks them again: each stretch is walked at most once in all, and n
        // ranges cost O(n log n) however they nest.
        auto it = taken_.upper_bound(start);
        if (it != taken_.begin() && !(std::prev(it)->second < start))
            --it;
        Key from = start, mergedStart = start, mergedLast = end;
        bool rest = true, overlaps = false, gave = false;
        while (it != taken_.end() && !(end < it->first)) {
            const Key takenStart = it->first, takenLast = it->second;
            if (from < takenStart) {
                enter(from, Predecessor(takenStart), record);
                gave = true;
            }
            overlaps = true;
            if (takenStart < mergedStart)
                mergedStart = takenStart;
            if (mergedLast < takenLast)
                mergedLast = takenLast;
            it = taken_.erase(it);
            if (!(takenLast < end)) {
                rest = false;
                break;
            }
            from = Successor(takenLast);
        }
        if (rest) {
            enter(from, end, record);
            gave = true;
        }
        // Stretches that only touch it join it too: a list of adjoining
        // ranges keeps one stretch, grown in place.
        if (it != taken_.end() && it->first == Successor(mergedLast)) {
            mergedLast = it->second;
            it = taken_.erase(it);
        }
        if (it != taken_.begin() && Successor(std::prev(it)->second) == mergedStart)
            std::prev(it)->second = mergedLast;
        else
            taken_.emplace_hint(it, mergedStart, mergedLast);
        return !gave ? Given::Nothing : overlaps ? Given::Part : Given::Whole;
    }

    // Piece start to its last address and record, in address order.
    const std::map<Key, Piece> &pieces() const { return pieces_; }

    // The first piece that holds `address` or lies above it.
    typename std::map<Key, Piece>::const_iterator pieceFrom(Key address) const
    {
        auto it = pieces_.upper_bound(address);
        if (it != pieces_.begin() && !(std::prev(it)->second.last < address))
            --it;
        return it;
    }

private:
    void enter(Key start, Key last, Record record) { pieces_.emplace(start, Piece{last, record}); }

    std::map<Key, Piece> pieces_;
    std::map<Key, Key> taken_;  // start to last of the taken addresses, stretches that never touch
};

}  // namespace tarnwell
