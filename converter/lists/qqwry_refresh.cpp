#include "qqwry_refresh.h"

#include "address_text.h"
#include "country_names.h"
#include "embedded_ipv4.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <vector>

namespace tarnwell {
namespace {

constexpr std::string_view kEditionCountry = "纯真网络";

// The stretches of [first, last] in address order, each with the text the
// newer list gives it, or none where it says nothing.
struct Segment {
    uint32_t first, last;
    const std::string *text;
};

// Appends [first, last] with `text`, except where it meets a block that
// locates no one: there the newer list has nothing to say (a list may cover
// a private block with its registry's country), and QQWry.dat's words stay.
void addSegment(std::vector<Segment> &out, uint32_t first, uint32_t last, const std::string *text)
{
    uint64_t next = first;
    if (text)
        for (const Ipv4Block &block : kIpv4NotReachable) {
            if (block.last() < next || block.first > last)
                continue;
            if (next < block.first)
                out.push_back({static_cast<uint32_t>(next), block.first - 1, text});
            const uint32_t to = std::min(block.last(), last);
            out.push_back({static_cast<uint32_t>(std::max<uint64_t>(next, block.first)), to, nullptr});
            next = uint64_t{to} + 1;
        }
    if (next <= last)
        out.push_back({static_cast<uint32_t>(next), last, text});
}

std::vector<Segment> segments(const RangeList &list, uint32_t first, uint32_t last)
{
    std::vector<Segment> out;
    const IpAddress to = IpAddress::V4(last);
    uint64_t next = first;
    for (auto it = list.ranges.pieceFrom(IpAddress::V4(first)); it != list.ranges.pieces().end() && !(to < it->first);
         ++it) {
        const uint64_t low = std::max<uint64_t>(it->first.low, first),
                       high = std::min<uint64_t>(it->second.last.low, last);
        if (next < low)
            addSegment(out, static_cast<uint32_t>(next), static_cast<uint32_t>(low - 1), nullptr);
        addSegment(out, static_cast<uint32_t>(low), static_cast<uint32_t>(high), &list.texts[it->second.record]);
        next = high + 1;
    }
    if (next <= last)
        addSegment(out, static_cast<uint32_t>(next), last, nullptr);
    return out;
}

struct Dominant {
    const std::string *text = nullptr;
    double share = 0;  // of the range's addresses; 0 when the list says nothing there
};

// The text that `list` gives most of [first, last].
Dominant dominant(const RangeList &list, uint32_t first, uint32_t last)
{
    std::map<const std::string *, uint64_t> sizes;
    for (const Segment &segment : segments(list, first, last))
        if (segment.text)
            sizes[segment.text] += uint64_t{segment.last} - segment.first + 1;
    Dominant best;
    uint64_t bestSize = 0;
    for (const auto &[text, size] : sizes)
        if (size > bestSize) {
            best.text = text;
            bestSize = size;
        }
    best.share = static_cast<double>(bestSize) / (static_cast<double>(last - first) + 1);
    return best;
}

std::string localText(const RefreshSources &sources, uint32_t first, uint32_t last, bool china)
{
    if (sources.ases.texts.empty())
        return {};
    const Dominant as = dominant(sources.ases, first, last);
    if (!as.text)
        return {};
    const std::string &text = *as.text;
    if (china) {
        const std::string_view number = LeadingAsNumber(text);
        const auto name = number.empty() ? sources.operators.end() : sources.operators.find(std::string(number));
        if (name != sources.operators.end())
            return name->second + " AS" + std::string(number);
    }
    return text;
}

struct Line {
    std::string_view start, end, country, local;
};

bool splitLine(std::string_view text, Line &line)
{
    std::string_view fields[4];
    for (int i = 0; i < 3; ++i) {
        const std::size_t tab = text.find('\t');
        if (tab == std::string_view::npos)
            return false;
        fields[i] = text.substr(0, tab);
        text.remove_prefix(tab + 1);
    }
    fields[3] = text;
    line = {fields[0], fields[1], fields[2], fields[3]};
    return true;
}

void appendLine(std::string &out, uint32_t first, uint32_t last, std::string_view country, std::string_view local)
{
    char padded[kPaddedIpv4Size];
    FormatPaddedIpv4(first, padded);
    out.append(padded, kPaddedIpv4Size - 1).append("\t");
    FormatPaddedIpv4(last, padded);
    out.append(padded, kPaddedIpv4Size - 1).append("\t");
    out.append(country).append("\t").append(local).append("\r\n");
}

}  // namespace

RefreshSummary RefreshQQWryList(std::string &list, const RefreshSources &sources)
{
    // The newer list's few hundred texts are read once, not once a stretch.
    const std::vector<std::string> &newerTexts = sources.countries.texts;
    std::vector<std::string_view> newerCodes;
    for (const std::string &text : newerTexts)
        newerCodes.push_back(CountryCodeOfPlace(text));
    const auto codeOf = [&](const std::string *text) {
        return text ? newerCodes[static_cast<std::size_t>(text - newerTexts.data())] : std::string_view{};
    };
    RefreshSummary summary;
    std::string out;
    out.reserve(list.size() + list.size() / 8);
    std::string_view rest = list;
    bool header = true;
    std::string address;
    while (!rest.empty()) {
        const std::size_t end = rest.find("\r\n");
        const std::string_view text = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
        Line line;
        if (header || !splitLine(text, line)) {
            header = false;
            out.append(text).append("\r\n");
            continue;
        }
        ++summary.ranges;
        address.assign(line.start);
        const uint32_t first = StrToIpv4A(address.c_str());
        address.assign(line.end);
        const uint32_t last = StrToIpv4A(address.c_str());
        const std::string_view was = CountryCodeOfPlace(line.country);
        if (line.country == kEditionCountry) {
            appendLine(out, first, last, line.country, std::string(line.local) + " + " + sources.edition);
            continue;
        }
        if (last < first || sources.countries.texts.empty()) {
            out.append(text).append("\r\n");
            continue;
        }
        if (was == "CN") {
            // A place in China keeps its province, city and operator unless
            // the newer list puts nearly the whole range abroad.
            const Dominant newer = dominant(sources.countries, first, last);
            const std::string_view now = codeOf(newer.text);
            if (newer.share >= kContradicted && !now.empty() && now != "CN") {
                ++summary.refreshed;
                ++summary.leftChina;
                appendLine(out, first, last, *newer.text, localText(sources, first, last, false));
            } else {
                out.append(text).append("\r\n");
            }
            continue;
        }
        // Abroad, each stretch of the range that the newer list gives another
        // country takes it: one range of the IPv4 data often spans networks
        // that have since gone separate ways.
        bool changed = false;
        for (const Segment &segment : segments(sources.countries, first, last)) {
            const std::string_view now = codeOf(segment.text);
            if (now.empty() || now == was) {
                appendLine(out, segment.first, segment.last, line.country, line.local);
                continue;
            }
            changed = true;
            appendLine(out, segment.first, segment.last, *segment.text,
                       localText(sources, segment.first, segment.last, now == "CN"));
        }
        summary.refreshed += changed;
    }
    list = std::move(out);
    return summary;
}

}  // namespace tarnwell
