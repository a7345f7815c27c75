/*
 * Fills the gaps of a country list with the help of a list of AS texts. A first pass over the
 * local pieces adds up, for each AS, how many addresses each country text covers, and notes the
 * stretches that no country covers. A second pass gives each noted stretch the heaviest country of
 * its AS, in a separate list that is laid into the country list at the very end.
 */
#include "as_countries.h"

#include "operator_names.h"
#include "range_overlay.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>

namespace tarnwell {
namespace {

// The addresses of [first, last] as a number that orders the sizes of
// ranges, which is all the weighing needs.
double size(IpAddress first, IpAddress last)
{
    const ListRow row{first, last, 0};
    const IpAddress width = Width(row);
    return static_cast<double>(width.high) * 18446744073709551616.0 + static_cast<double>(width.low) + 1.0;
}

struct Stretch {
    IpAddress first, last;
    std::string_view as;
};

}  // namespace

uint64_t GiveAsCountries(RangeList &country, const RangeList &local)
{
    const auto &countries = country.ranges.pieces();
    // For each AS, the addresses of each country text; and the stretches of
    // its pieces that no country covers.
    std::unordered_map<std::string_view, std::map<uint32_t, double>> weights;
    std::vector<Stretch> uncovered;
    for (const auto &[start, piece] : local.ranges.pieces()) {
        const std::string_view as = LeadingAsNumber(local.texts[piece.record]);
        if (as.empty())
            continue;
        auto c = country.ranges.pieceFrom(start);
        IpAddress from = start;
        bool rest = true;
        // For a local piece 10 to 50 and country pieces 20 to 29 and 40 to 60, this weighs 20 to
        // 29 and 40 to 50, and notes 10 to 19 and 30 to 39 as uncovered.
        for (; c != countries.end() && !(piece.last < c->first); ++c) {
            if (from < c->first)
                uncovered.push_back({from, Predecessor(c->first), as});
            const IpAddress overlapFirst = c->first < from ? from : c->first;
            const IpAddress overlapLast = piece.last < c->second.last ? piece.last : c->second.last;
            weights[as][c->second.record] += size(overlapFirst, overlapLast);
            // Leaving here also means that no successor is asked for when the piece ends at the
            // highest address.
            if (!(c->second.last < piece.last)) {
                rest = false;
                break;
            }
            from = Successor(c->second.last);
        }
        if (rest)
            uncovered.push_back({from, piece.last, as});
    }

    RangeList given;
    given.ipv6 = country.ipv6;
    std::unordered_map<uint32_t, uint32_t> textOf;  // country's text number to given's
    // This waits until every local piece is weighed, since a later piece of the same AS can still
    // change which country is heaviest.
    for (const Stretch &s : uncovered) {
        const auto found = weights.find(s.as);
        if (found == weights.end())
            continue;
        // On equal weights the lowest text number wins: the map is ordered by it, and max_element
        // returns the first maximum.
        const auto best = std::ranges::max_element(found->second, {}, [](const auto &entry) { return entry.second; });
        const auto [text, added] = textOf.try_emplace(best->first, static_cast<uint32_t>(given.texts.size()));
        if (added)
            given.texts.push_back(country.texts[best->first]);
        given.ranges.give(s.first, s.last, text->second);
    }
    const uint64_t pieces = given.ranges.pieces().size();
    LayRanges(country, given, Precedence::Under);
    return pieces;
}

}  // namespace tarnwell
