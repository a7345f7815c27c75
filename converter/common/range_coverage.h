// Settles overlapping and repeated ranges: the range that came first keeps
// every address it covers, and a later range receives only the pieces that
// are still free, each piece an index entry for its record.
#pragma once

#include <cstdint>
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

// Key is an address type ordered by <, with Successor and Predecessor.
template <class Key, class Record = uint32_t>
class RangeCoverage {
public:
    struct Piece {
        Key last;
        Record record;
    };

    // Gives what is still free of [start, end] to `record`; returns whether it
    // got anything. A range whose end lies below its start covers no address.
    bool give(Key start, Key end, Record record)
    {
        if (end < start)
            return false;
        const std::size_t before = pieces_.size();
        // Walk the stored pieces downwards from the last one starting below
        // `end`, handing out the gaps above each. A piece starting exactly at
        // `end` is not consulted: its start stays, so `end` keeps its earlier owner.
        Key upper = end;
        auto it = pieces_.lower_bound(end);
        while (it != pieces_.begin()) {
            --it;
            const Key pieceStart = it->first;
            const Key pieceLast = it->second.last;
            if (pieceLast < start) {
                enter(start, upper, record);
                return pieces_.size() != before;
            }
            if (pieceLast < upper)
                enter(Successor(pieceLast), upper, record);
            if (!(start < pieceStart))
                return pieces_.size() != before;
            upper = Predecessor(pieceStart);
        }
        enter(start, upper, record);
        return pieces_.size() != before;
    }

    // Piece start to its last address and record, in address order.
    const std::map<Key, Piece> &pieces() const { return pieces_; }

private:
    void enter(Key start, Key last, Record record)
    {
        // The first entry for a start stays: an earlier range keeps its start
        // even where a piece of a later one begins at the same address.
        pieces_.try_emplace(start, Piece{last, record});
    }

    std::map<Key, Piece> pieces_;
};

}  // namespace tarnwell
