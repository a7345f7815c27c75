#include "range_overlay.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarnwell {
namespace {

using Pieces = std::map<IpAddress, RangeCoverage<IpAddress, uint32_t>::Piece>;

struct Stretch {
    IpAddress first, last;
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
        IpAddress from = first;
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

// The laid list's texts join the list's, each text once: the list's number
// of each of the laid list's texts.
std::vector<uint32_t> joinTexts(RangeList &list, const RangeList &laid)
{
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
    return laidNumbers;
}

// Answers whether a range meets any of `rows`, which may overlap.
class Overlap {
public:
    explicit Overlap(std::vector<ListRow> rows) : rows_(std::move(rows))
    {
        // By start; each row then knows the furthest end of the rows up to it.
        std::ranges::sort(rows_, {}, &ListRow::start);
        furthest_.reserve(rows_.size());
        for (const ListRow &row : rows_)
            furthest_.push_back(furthest_.empty() || furthest_.back() < row.end ? row.end : furthest_.back());
    }

    bool meets(const ListRow &row) const
    {
        // The rows that start at or below its end; one of them must reach its start.
        const auto after = std::ranges::upper_bound(rows_, row.end, {}, &ListRow::start);
        const std::size_t count = static_cast<std::size_t>(after - rows_.begin());
        return count > 0 && !(furthest_[count - 1] < row.start);
    }

private:
    std::vector<ListRow> rows_;
    std::vector<IpAddress> furthest_;
};

}  // namespace

FillSummary LayFillList(RangeList &list, const RangeList &fill)
{
    const std::vector<uint32_t> fillNumbers = joinTexts(list, fill);
    // The list's rows first: of rows as wide, the earlier one wins.
    std::vector<ListRow> rows = list.rows;
    for (const ListRow &row : fill.rows)
        rows.push_back({row.start, row.end, fillNumbers[row.text]});
    // Settled by row, to tell which fill rows won addresses the list covers.
    std::vector<ListRow> byRow = rows;
    for (uint32_t i = 0; i < byRow.size(); ++i)
        byRow[i].text = i;
    RangeCoverage<IpAddress, uint32_t> winners;
    SettleNarrowestFirst(byRow, winners);
    std::vector<ListRow> covered;
    for (const auto &[start, piece] : list.ranges.pieces())
        covered.push_back({start, piece.last, 0});
    const Overlap listCovers(std::move(covered));
    enum Won : uint8_t { kNothing, kHoles, kCovered };
    std::vector<Won> won(rows.size(), kNothing);
    RangeCoverage<IpAddress, uint32_t> merged;
    for (const auto &[start, piece] : winners.pieces()) {
        merged.give(start, piece.last, rows[piece.record].text);
        if (piece.record >= list.rows.size())
            won[piece.record] =
                std::max(won[piece.record], listCovers.meets({start, piece.last, 0}) ? kCovered : kHoles);
    }
    FillSummary summary;
    summary.narrower = static_cast<uint64_t>(std::ranges::count(won, kCovered));
    summary.filling = static_cast<uint64_t>(std::ranges::count(won, kHoles));
    list.ranges = std::move(merged);
    list.rows = std::move(rows);
    return summary;
}

uint64_t LayRanges(RangeList &list, const RangeList &laid, Precedence precedence)
{
    const bool over = precedence == Precedence::Over;
    uint64_t losersUsed = 0;
    const std::vector<Stretch> stretches = over ? layOut(laid.ranges.pieces(), list.ranges.pieces(), losersUsed)
                                                : layOut(list.ranges.pieces(), laid.ranges.pieces(), losersUsed);
    const std::vector<uint32_t> laidNumbers = joinTexts(list, laid);

    RangeCoverage<IpAddress, uint32_t> merged;
    for (const Stretch &s : stretches) {
        const bool fromLaid = s.fromWinner == over;
        merged.give(s.first, s.last, fromLaid ? laidNumbers[s.text] : s.text);
    }
    list.ranges = std::move(merged);
    return over ? laid.ranges.pieces().size() : losersUsed;
}

}  // namespace tarnwell
