#include "user_ranges.h"

#include "address_text.h"
#include "codepage.h"
#include "record_text.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace tarnwell {
namespace {

constexpr std::size_t kDescriptorSize = 32;
constexpr int kMaxRecordLength = 4096;
constexpr std::size_t kNameSize = 11;

// Where each of the six fields lies in a record; length 0 for a field the
// table lacks, which leaves its text empty.
struct FieldPlace {
    std::size_t position = 0;
    std::size_t length = 0;
};

enum Field { kStartIp, kEndIp, kStartIpV6, kEndIpV6, kCountry, kLocal, kFieldCount };

constexpr const char *kFieldNames[kFieldCount] = {"STARTIP", "ENDIP", "STARTIPV6", "ENDIPV6", "COUNTRY", "LOCAL"};

template <std::size_t N>
void copyField(const uint8_t *record, const FieldPlace &place, char (&out)[N], unsigned codePage)
{
    std::string_view value(reinterpret_cast<const char *>(record + place.position), place.length);
    value = value.substr(0, value.find('\0'));
    // Address fields wider than their 19 characters are cut: a well-formed
    // bound is 15 or 16 characters and the rest can only be padding. Texts
    // keep whole characters.
    if (value.size() > N - 1)
        value = value.substr(0, codePage ? wholeCharPrefix(codePage, value.data(), N - 1) : N - 1);
    const std::size_t kept = value.find_last_not_of(' ') + 1;  // npos + 1 == 0
    std::memcpy(out, value.data(), kept);
    out[kept] = '\0';
}

void readBounds(const uint8_t *record, const FieldPlace (&places)[kFieldCount], MyIPRecord &row)
{
    copyField(record, places[kStartIp], row.STARTIP, 0);
    copyField(record, places[kEndIp], row.ENDIP, 0);
    copyField(record, places[kStartIpV6], row.STARTIPV6, 0);
    copyField(record, places[kEndIpV6], row.ENDIPV6, 0);
}

void readTexts(const uint8_t *record, const FieldPlace (&places)[kFieldCount], MyIPRecord &row)
{
    copyField(record, places[kCountry], row.COUNTRY, CP_GB18030);
    copyField(record, places[kLocal], row.LOCAL, CP_GB18030);
}

// What differs between the two families: the row's bounds, and the text a
// lookup prints its address as. Both texts have one width, so their byte order
// is the numeric order of the addresses.
struct Ipv4Bounds {
    using Key = uint32_t;
    static const char *start(const MyIPRecord &row) { return row.STARTIP; }
    static const char *end(const MyIPRecord &row) { return row.ENDIP; }
    static void format(Key address, char (&text)[kPaddedIpv4Size]) { FormatPaddedIpv4(address, text); }
    using Text = char[kPaddedIpv4Size];
    // True, with its address, when the bound is the text of one: four groups
    // of three digits up to 255, dots between. Reads stop at the first byte
    // out of place, so never pass the terminator.
    static bool named(const char *bound, Key &address)
    {
        address = 0;
        for (int group = 0; group < 4; ++group) {
            unsigned value = 0;
            for (int digit = 0; digit < 3; ++digit) {
                const char c = bound[4 * group + digit];
                if (c < '0' || c > '9')
                    return false;
                value = value * 10 + static_cast<unsigned>(c - '0');
            }
            if (value > 255 || (group < 3 && bound[4 * group + 3] != '.'))
                return false;
            address = address << 8 | value;
        }
        return bound[15] == '\0';
    }
};

struct Ipv6Bounds {
    using Key = uint64_t;
    static const char *start(const MyIPRecord &row) { return row.STARTIPV6; }
    static const char *end(const MyIPRecord &row) { return row.ENDIPV6; }
    static void format(Key upperHalf, char (&text)[kIpv6PrefixSize]) { FormatIpv6Prefix(upperHalf, text); }
    using Text = char[kIpv6PrefixSize];
    // Sixteen upper-case hexadecimal digits.
    static bool named(const char *bound, Key &prefix)
    {
        prefix = 0;
        for (int digit = 0; digit < 16; ++digit) {
            const char c = bound[digit];
            if (c >= '0' && c <= '9')
                prefix = prefix << 4 | static_cast<unsigned>(c - '0');
            else if (c >= 'A' && c <= 'F')
                prefix = prefix << 4 | static_cast<unsigned>(c - 'A' + 10);
            else
                return false;
        }
        return bound[16] == '\0';
    }
};

// Where a bound stands among the texts of all addresses: the first address
// whose text is at or above it, and whether that text is the bound itself;
// `above` when every address's text is below it. `odd` numbers the bound's
// own text among those kept, for a bound that is no address's text.
template <class Key>
struct BoundPlace {
    Key first = 0;
    bool above = false;
    bool exact = false;
    uint32_t odd = 0;
};

// A bound in the expected form names its place at once; any other is placed
// by halving over the addresses, comparing texts as the walk over the rows
// compares them.
template <class Family>
BoundPlace<typename Family::Key> placeBound(const char *bound)
{
    using Key = typename Family::Key;
    BoundPlace<Key> place;
    if (Family::named(bound, place.first)) {
        place.exact = true;
        return place;
    }
    typename Family::Text text;
    Key lo = 0, hi = std::numeric_limits<Key>::max();
    Family::format(hi, text);
    if (std::strcmp(text, bound) < 0) {
        place.above = true;
        return place;
    }
    // The text of hi is at or above the bound; find the lowest such address.
    while (lo < hi) {
        const Key mid = lo + (hi - lo) / 2;
        Family::format(mid, text);
        if (std::strcmp(text, bound) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    Family::format(lo, text);
    place.first = lo;
    place.exact = std::strcmp(text, bound) == 0;
    return place;
}

// The addresses whose text lies within a row's bounds, [lo, hi]; false when
// there are none.
template <class Key>
bool addressesWithin(const BoundPlace<Key> &start, const BoundPlace<Key> &end, Key &lo, Key &hi)
{
    if (start.above)
        return false;
    lo = start.first;
    if (end.above)
        hi = std::numeric_limits<Key>::max();
    else if (end.exact)
        hi = end.first;
    else if (end.first == 0)
        return false;
    else
        hi = end.first - 1;
    return lo <= hi;
}

// Ranks bounds by the byte order of their texts, equal texts equal, so that a
// comparison of two ranks is the strcmp of their texts. Bounds at different
// places order as their places: each lies above the texts before its place
// and at or below the text there. At one place the bound that is its text
// lies above those that are not, and only these need their texts compared.
template <class Key>
void rankBounds(const std::vector<BoundPlace<Key>> &places, const std::vector<std::string> &odd,
                std::vector<uint32_t> &ranks)
{
    const auto below = [&](uint32_t a, uint32_t b) {
        const BoundPlace<Key> &x = places[a], &y = places[b];
        if (x.above != y.above)
            return y.above;
        if (x.first != y.first)
            return x.first < y.first;
        if (x.exact != y.exact)
            return y.exact;
        return !x.exact && odd[x.odd] < odd[y.odd];
    };
    std::vector<uint32_t> order(places.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), below);
    ranks.assign(places.size(), 0);
    for (std::size_t k = 1; k < order.size(); ++k)
        ranks[order[k]] = ranks[order[k - 1]] + below(order[k - 1], order[k]);
}

// A row that can win somewhere: the addresses it holds, where its bounds
// stand in the text order of all starts and of all ends, and its record.
template <class Key>
struct Candidate {
    Key lo, hi;
    uint32_t startRank = 0, endRank = 0;
    uint32_t record = 0;
};

// Whether candidate `inner`'s bounds lie within `outer`'s, equal bounds
// included: then the walk over every row, at an address both hold, takes
// `inner` in place of `outer` when it comes later. So of two ranges that
// merely overlap the earlier row stays, and of equal ranges the later wins.
template <class Key>
bool within(const Candidate<Key> &inner, const Candidate<Key> &outer)
{
    return inner.startRank >= outer.startRank && inner.endRank <= outer.endRank;
}

// The winner from each address on where it changes: a sweep over the rows'
// first and past-last addresses. It keeps the rows that hold the current
// address in file order, and the walk's choices over them: the first row, then
// each later row that lies within the one chosen before it; the last is the
// winner. A row that comes or goes changes the choices only from where it
// stands in them, so the walk is taken again only from there.
template <class Key>
std::vector<std::pair<Key, int64_t>> winners(const std::vector<Candidate<Key>> &candidates)
{
    struct Event {
        Key at;
        uint32_t candidate;
        bool enters;
    };
    std::vector<Event> events;
    events.reserve(2 * candidates.size());
    for (uint32_t c = 0; c < candidates.size(); ++c) {
        events.push_back({candidates[c].lo, c, true});
        if (candidates[c].hi != std::numeric_limits<Key>::max())
            events.push_back({static_cast<Key>(candidates[c].hi + 1), c, false});
    }
    std::sort(events.begin(), events.end(), [](const Event &a, const Event &b) { return a.at < b.at; });
    std::set<uint32_t> active;
    std::vector<uint32_t> choices;
    // The walk again from `from` on, behind the choices that stay.
    const auto walkFrom = [&](std::set<uint32_t>::const_iterator from) {
        for (auto row = from; row != active.end(); ++row)
            if (choices.empty() || within(candidates[*row], candidates[choices.back()]))
                choices.push_back(*row);
    };
    std::vector<std::pair<Key, int64_t>> changes;
    int64_t current = -1;
    for (std::size_t e = 0; e < events.size();) {
        const Key at = events[e].at;
        for (; e < events.size() && events[e].at == at; ++e) {
            const uint32_t c = events[e].candidate;
            // The choices before the row stay as they are.
            const auto later = std::lower_bound(choices.begin(), choices.end(), c);
            if (events[e].enters) {
                const auto row = active.insert(c).first;
                if (later == choices.begin() || within(candidates[c], candidates[*(later - 1)])) {
                    choices.erase(later, choices.end());
                    walkFrom(row);
                }
            } else {
                const bool chosen = later != choices.end() && *later == c;
                const auto next = active.erase(active.find(c));
                if (chosen) {
                    choices.erase(later, choices.end());
                    walkFrom(next);
                }
            }
        }
        const int64_t chosen = choices.empty() ? int64_t{-1} : int64_t{choices.back()};
        if (chosen != current)
            changes.emplace_back(at, chosen);
        current = chosen;
    }
    return changes;
}

// Every padded text lies above a single space and below the letter z, where
// the walk over the rows starts its best bounds; a row whose start is below
// the one or whose end is above the other is never chosen.
bool canBeChosen(const char *start, const char *end)
{
    return std::strcmp(start, " ") >= 0 && std::strcmp(end, "z") <= 0;
}

template <class Family>
void indexFamily(Image image, std::size_t dataStart, std::size_t rows, std::size_t recordLength,
                 const FieldPlace (&places)[kFieldCount], UserRangeIndex<typename Family::Key> &index)
{
    using Key = typename Family::Key;
    std::vector<Candidate<Key>> candidates;
    std::vector<BoundPlace<Key>> starts, ends;
    std::vector<std::string> odd;
    MyIPRecord row;
    for (std::size_t i = 0; i < rows; ++i) {
        const uint8_t *record = image.data() + dataStart + i * recordLength;
        if (record[0] == '*')
            continue;
        readBounds(record, places, row);
        const char *start = Family::start(row), *end = Family::end(row);
        if (!canBeChosen(start, end))
            continue;
        BoundPlace<Key> startPlace = placeBound<Family>(start), endPlace = placeBound<Family>(end);
        Candidate<Key> candidate;
        if (!addressesWithin(startPlace, endPlace, candidate.lo, candidate.hi))
            continue;
        for (auto [place, text] : {std::pair{&startPlace, start}, std::pair{&endPlace, end}})
            if (!place->exact) {
                place->odd = static_cast<uint32_t>(odd.size());
                odd.emplace_back(text);
            }
        candidate.record = static_cast<uint32_t>(i);
        candidates.push_back(candidate);
        starts.push_back(startPlace);
        ends.push_back(endPlace);
    }
    std::vector<uint32_t> startRanks, endRanks;
    rankBounds(starts, odd, startRanks);
    rankBounds(ends, odd, endRanks);
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        candidates[c].startRank = startRanks[c];
        candidates[c].endRank = endRanks[c];
    }

    const auto changes = winners(candidates);
    index.keys = RangeIndex<Key>(changes.size(), [&](uint64_t k) { return changes[k].first; });
    std::vector<AnswerPlace> textsOf(candidates.size(), 0);
    for (std::size_t k = 0; k < changes.size(); ++k) {
        const int64_t chosen = changes[k].second;
        if (chosen < 0)
            continue;
        if (textsOf[chosen] == 0) {
            readTexts(image.data() + dataStart + std::size_t{candidates[chosen].record} * recordLength, places, row);
            textsOf[chosen] = static_cast<AnswerPlace>(index.texts.size() + 1);
            index.texts.insert(index.texts.end(), row.COUNTRY, row.COUNTRY + std::strlen(row.COUNTRY) + 1);
            index.texts.insert(index.texts.end(), row.LOCAL, row.LOCAL + std::strlen(row.LOCAL) + 1);
        }
        *index.keys.place(k) = textsOf[chosen];
    }
    index.texts.shrink_to_fit();
}

template <class Key>
bool answer(const UserRangeIndex<Key> &index, Key key, AddressRecordW *result)
{
    uint64_t entry;
    if (!index.keys.sorted() || !index.keys.search(key, entry))
        return false;
    const AnswerPlace at = *index.keys.place(entry);
    if (at == 0)
        return false;
    const char *country = index.texts.data() + (at - 1);
    const char *local = country + std::strlen(country) + 1;
    StoreText(CP_GB18030, country, result->country);
    StoreText(CP_GB18030, local, result->local);
    return true;
}

}  // namespace

LoadCheck LoadUserRanges(Image image, UserRangeTable &table, unsigned families)
{
    int32_t recordCount;
    int16_t headerLength, recordLength;
    if (!readLe(image, 4, recordCount) || !readLe(image, 8, headerLength) || !readLe(image, 10, recordLength))
        return LoadCheck::kHeaderCutShort;
    if (recordCount < 0)
        return LoadCheck::kNegativeRecordCount;
    if (headerLength < 0)
        return LoadCheck::kNegativeHeaderLength;
    if (recordLength < 1 || recordLength > kMaxRecordLength)
        return LoadCheck::kRecordLengthOutOfRange;

    FieldPlace places[kFieldCount];
    std::size_t position = 1;  // behind the deletion flag
    const std::size_t descriptors = headerLength / kDescriptorSize;
    for (std::size_t k = 1; k < descriptors; ++k) {
        const std::size_t at = k * kDescriptorSize;
        uint8_t length;
        if (!readLe(image, at + 16, length))
            return LoadCheck::kDescriptorsPastEnd;
        const auto *name = reinterpret_cast<const char *>(image.data() + at);
        for (int f = 0; f < kFieldCount; ++f) {
            if (std::strncmp(name, kFieldNames[f], kNameSize) == 0) {
                if (position + length > static_cast<std::size_t>(recordLength))
                    return LoadCheck::kFieldBeyondRecord;
                places[f] = {position, length};
                break;
            }
        }
        position += length;
    }

    // Rows the file does not hold whole are left out rather than read past
    // its end: a truncated table keeps the ranges it still has.
    const std::size_t dataStart = std::min<std::size_t>(headerLength, image.size());
    const std::size_t present = (image.size() - dataStart) / recordLength;
    const std::size_t rows = std::min<std::size_t>(recordCount, present);

    UserRangeTable loaded;
    loaded.rowCount = rows;
    MyIPRecord row;
    for (std::size_t i = 0; i < rows; ++i) {
        const uint8_t *record = image.data() + dataStart + i * recordLength;
        if (record[0] == '*')
            continue;
        readBounds(record, places, row);
        loaded.ipv4Count += row.STARTIP[0] != '\0';
        loaded.ipv6Count += row.STARTIPV6[0] != '\0';
    }
    if (families & kUserRangesV4)
        indexFamily<Ipv4Bounds>(image, dataStart, rows, recordLength, places, loaded.v4);
    if (families & kUserRangesV6)
        indexFamily<Ipv6Bounds>(image, dataStart, rows, recordLength, places, loaded.v6);
    table = std::move(loaded);
    return LoadCheck::kPassed;
}

bool GetAddress(const UserRangeTable &table, uint32_t ip, AddressRecordW *result)
{
    return answer(table.v4, ip, result);
}

bool GetAddress(const UserRangeTable &table, Ipv6Address address, AddressRecordW *result)
{
    return answer(table.v6, address.high, result);
}

}  // namespace tarnwell
