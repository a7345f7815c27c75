#include "range_overlay.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace tarnwell {
namespace {

using Pieces = std::map<WideAddress, RangeCoverage<WideAddress, uint32_t>::Piece>;

struct Stretch {
    WideAddress first, last;
    uint32_t text;
    bool fromWinner;
};

// The pieces of `winner` whole, and of each piece of `loser` what no piece of
// `winner` covers; both hold pieces that do not overlap, in address order.
// `losersUsed` counts the loser's pieces that keep any address.
std::vector<Stretch> layOut(const Pieces &winner, const Pieces &loser, uint64_t &losersUsed)
{
    std::vector<Stretch> out;
    for (const auto &[first, piece] : winner)
        out.push_back({first, piece.last, piece.record, true});
    losersUsed = 0;
    auto w = winner.begin();
    for (const auto &[first, piece] : loser) {
        const std::size_t before = out.size();
        WideAddress from = first;
        bool covered = false;
        for (; w != winner.end() && w->first <= piece.last; ++w) {
            if (w->second.last < from)
                continue;
            if (from < w->first)
                out.push_back({from, Predecessor(w->first), piece.record, false});
            if (piece.last <= w->second.last) {
                // This winner piece may reach into the next loser piece too.
                covered = true;
                break;
            }
            from = Successor(w->second.last);
        }
        if (!covered)
            out.push_back({from, piece.last, piece.record, false});
        if (out.size() != before)
            ++losersUsed;
    }
    return out;
}

}  // namespace

uint64_t LayRanges(RangeList &list, const RangeList &laid, Precedence precedence)
{
    const bool over = precedence == Precedence::Over;
    uint64_t losersUsed = 0;
    const std::vector<Stretch> stretches = over ? layOut(laid.ranges.pieces(), list.ranges.pieces(), losersUsed)
                                                : layOut(list.ranges.pieces(), laid.ranges.pieces(), losersUsed);
    // The laid list's texts join the list's, each text once.
    std::unordered_map<std::string, uint32_t> numbers;
    for (uint32_t i = 0; i < list.texts.size(); ++i)
        numbers.try_emplace(list.texts[i], i);
    std::vector<uint32_t> laidNumbers;
    for (const std::string &text : laid.texts) {
        const auto [it, added] = numbers.try_emplace(text, static_cast<uint32_t>(list.texts.size()));
        if (added)
            list.texts.push_back(text);
        laidNumbers.push_back(it->second);
    }

    RangeCoverage<WideAddress, uint32_t> merged;
    for (const Stretch &s : stretches) {
        const bool fromLaid = s.fromWinner == over;
        merged.give(s.first, s.last, fromLaid ? laidNumbers[s.text] : s.text);
    }
    list.ranges = std::move(merged);
    return over ? laid.ranges.pieces().size() : losersUsed;
}

}  // namespace tarnwell
