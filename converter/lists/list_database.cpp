#include "list_database.h"

#include "ipdb_file.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace tarnwell {
namespace {

constexpr uint32_t kNoText = std::numeric_limits<uint32_t>::max();
// Files built from lists can be large (the IPv4 lists hold half a million
// names), so their offsets take 4 bytes: every record within 4 GiB.
constexpr unsigned kListOffsetSize = 4;

using Pieces = std::map<IpAddress, RangeCoverage<IpAddress, uint32_t>::Piece>;

// Calls emit(first, last, countryText, localText) for every stretch of
// addresses over which neither list changes, in address order, leaving out
// the addresses that neither names. kNoText stands for "not named".
template <class Emit>
void joinLists(const Pieces &country, const Pieces &local, Emit emit)
{
    auto c = country.begin();
    auto l = local.begin();
    IpAddress next{};
    while (c != country.end() || l != local.end()) {
        const IpAddress lowest = c == country.end() ? l->first
                                 : l == local.end() ? c->first
                                                    : std::min(c->first, l->first);
        next = std::max(next, lowest);
        // Every current piece ends at or above `next`; the stretch ends where
        // a current piece ends or the next one begins.
        const bool inCountry = c != country.end() && c->first <= next;
        const bool inLocal = l != local.end() && l->first <= next;
        IpAddress last = kLastIpv6;
        if (c != country.end())
            last = std::min(last, inCountry ? c->second.last : Predecessor(c->first));
        if (l != local.end())
            last = std::min(last, inLocal ? l->second.last : Predecessor(l->first));
        emit(next, last, inCountry ? c->second.record : kNoText, inLocal ? l->second.record : kNoText);
        if (inCountry && c->second.last == last)
            ++c;
        if (inLocal && l->second.last == last)
            ++l;
        if (last == kLastIpv6)
            break;
        next = Successor(last);
    }
}

}  // namespace

bool BuildListDatabase(const RangeList &country, const RangeList *local, const CountryLocalTexts *inCountry,
                       std::string_view edition, std::vector<uint8_t> &file, ListDatabaseSummary &summary,
                       std::string &error)
{
    const bool ipv6 = country.ipv6;
    const uint64_t topKey = ipv6 ? std::numeric_limits<uint64_t>::max() : 0xFFFFFFFF;
    auto keyOf = [ipv6](IpAddress a) { return ipv6 ? a.high : a.low; };

    IpdbFile db(ipv6 ? 8 : 4, kListOffsetSize, edition);
    bool full = false;
    auto record = [&](std::string_view countryText, std::string_view localText) {
        uint64_t offset = 0;
        if (!db.record(countryText, localText, offset))
            full = true;
        return offset;
    };
    const uint64_t unknown = record(kUnknownText, "");

    std::vector<std::pair<uint64_t, uint64_t>> entries;  // key, record
    bool anyKey = false;
    uint64_t lastKey = 0;
    const Pieces noPieces;
    joinLists(country.ranges.pieces(), local ? local->ranges.pieces() : noPieces,
              [&](IpAddress first, IpAddress last, uint32_t countryText, uint32_t localText) {
                  ++summary.pieces;
                  if (localText == kNoText)
                      ++summary.countryOnly;
                  if (countryText == kNoText)
                      ++summary.localOnly;
                  uint64_t firstKey = keyOf(first);
                  const uint64_t lastKeyOfPiece = keyOf(last);
                  if (anyKey && firstKey <= lastKey) {
                      // A /64 answers with the first piece that reaches into it.
                      if (lastKey >= lastKeyOfPiece) {
                          ++summary.shadowed;
                          return;
                      }
                      firstKey = lastKey + 1;
                  }
                  const uint64_t gapKey = anyKey ? lastKey + 1 : 0;
                  if (firstKey > gapKey)
                      entries.emplace_back(gapKey, unknown);
                  std::string_view localString;
                  if (localText != kNoText)
                      localString = local->texts[localText];
                  if (inCountry && countryText == inCountry->countryText) {
                      ++summary.countryEntries;
                      const auto renamed = inCountry->local.find(localText);
                      if (renamed != inCountry->local.end()) {
                          localString = renamed->second;
                          ++summary.renamedEntries;
                      }
                  }
                  entries.emplace_back(firstKey,
                                       record(countryText == kNoText ? "" : country.texts[countryText], localString));
                  anyKey = true;
                  lastKey = lastKeyOfPiece;
              });
    if (!anyKey || lastKey < topKey)
        entries.emplace_back(anyKey ? lastKey + 1 : 0, unknown);

    // The edition takes the key just below the top, which the engine's
    // report looks up; the top keeps whatever answered for it.
    const uint64_t editionKey = topKey - 1;
    const uint64_t topRecord = entries.back().second;
    while (!entries.empty() && entries.back().first >= editionKey)
        entries.pop_back();
    entries.emplace_back(editionKey, record(edition, ""));
    entries.emplace_back(topKey, topRecord);
    if (full) {
        error = "the records outgrow the 4 GiB that the file's offsets reach";
        return false;
    }
    for (const auto &[key, recordOffset] : entries)
        db.addEntry(key, recordOffset);
    summary.entries = db.entryCount();
    file = db.finish();
    return true;
}

}  // namespace tarnwell
