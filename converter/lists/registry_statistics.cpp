/*
 * Recognises '|'-separated registry statistics and turns the records of one family into list lines
 * of first address, last address and country code. Lines are taken off the front of a string_view,
 * so text is copied only when fields or errors are built. The reader keeps its place and line
 * count between calls, and one call may consume many passed-over lines. A bad record still returns
 * true, with its error set, and the following call goes on from the next line.
 */
#include "registry_statistics.h"

#include "address_writer.h"
#include "list_address.h"

#include <algorithm>
#include <vector>

namespace tarnwell {
namespace {

std::string_view takeLine(std::string_view &rest)
{
    // A last line without a line feed is taken whole, since substr accepts npos as a length; the
    // rest then becomes empty, which ends the callers' loops.
    const std::size_t lineFeed = rest.find('\n');
    std::string_view line = rest.substr(0, lineFeed);
    rest.remove_prefix(lineFeed == std::string_view::npos ? rest.size() : lineFeed + 1);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

bool passedOver(std::string_view line)
{
    const std::size_t start = line.find_first_not_of(" \t");
    return start == std::string_view::npos || line[start] == '#';
}

std::vector<std::string_view> splitBars(std::string_view line)
{
    // Empty fields are kept, so positions hold: "a||b" gives three fields. There is at least one,
    // which makes f[0] valid for every line.
    std::vector<std::string_view> fields;
    while (true) {
        const std::size_t bar = line.find('|');
        fields.push_back(line.substr(0, bar));
        if (bar == std::string_view::npos)
            return fields;
        line.remove_prefix(bar + 1);
    }
}

bool readNumber(std::string_view text, uint64_t limit, uint64_t &value)
{
    // Nineteen digits stay below 2^64, so the sum cannot overflow before it is compared with the
    // limit.
    if (text.empty() || text.size() > 19 || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    value = 0;
    for (const char c : text)
        value = value * 10 + static_cast<uint64_t>(c - '0');
    return value <= limit;
}

// `"text" what`, the form of every complaint about a field.
std::string complaint(std::string_view text, std::string_view what)
{
    std::string out;
    out.append(1, '"').append(text).append("\" ").append(what);
    return out;
}

bool isVersionLine(std::string_view first)
{
    // all_of is true of empty text, hence the separate test.
    return !first.empty() && std::ranges::all_of(first, [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

}  // namespace

bool IsRegistryStatistics(std::string_view text)
{
    while (!text.empty()) {
        const std::string_view line = takeLine(text);
        if (passedOver(line))
            continue;
        return line.find('|') != std::string_view::npos && line.find(',') == std::string_view::npos;
    }
    return false;
}

bool RegistryStatistics::next(CsvLine &line)
{
    while (!rest_.empty()) {
        const std::string_view text = takeLine(rest_);
        // Passed-over lines count too, so errors name the line's place in the text.
        ++lineNumber_;
        if (passedOver(text))
            continue;
        line = {};
        line.number = lineNumber_;
        const std::vector<std::string_view> f = splitBars(text);
        // Must precede the field count: a summary line may have only six fields.
        if (isVersionLine(f[0]) || (f.size() >= 6 && f[5] == "summary"))
            continue;
        if (f.size() < 7) {
            line.error = "fewer than the seven fields registry|cc|type|start|value|date|status";
            return true;
        }
        const std::string_view cc = f[1], type = f[2], status = f[6];
        if (type == "asn")
            continue;
        if (type != "ipv4" && type != "ipv6") {
            line.error = complaint(type, "is no type of record (asn, ipv4, ipv6)");
            return true;
        }
        const bool ipv6 = type == "ipv6";
        // Skipped before the address is parsed, so the other family's records give no address
        // errors.
        if (ipv6 != ipv6_ || status == "available" || status == "reserved" || cc.empty() || cc == "ZZ")
            continue;
        IpAddress start;
        if (!ReadListAddress(f[3], false, start) || start.ipv6() != ipv6) {
            line.error = complaint(f[3], ipv6 ? "is not an IPv6 address" : "is not an IPv4 address");
            return true;
        }
        uint64_t value = 0;
        IpAddress last;
        if (!ipv6) {
            // A count of addresses, which need not fill a CIDR block.
            if (!readNumber(f[4], 0x100000000 - start.low, value) || value == 0) {
                line.error = complaint(f[4], "is no count of addresses from ").append(f[3]);
                return true;
            }
            last = IpAddress::V4(static_cast<uint32_t>(start.low + value - 1));
        } else {
            IpAddress first, end;
            if (!readNumber(f[4], 128, value) || !ReadNetwork(std::string(f[3]).append("/").append(f[4]), first, end)) {
                line.error = complaint(f[4], "is no prefix length");
                return true;
            }
            last = end;
        }
        line.fields = {std::string(f[3]), AddressText(last), std::string(cc)};
        return true;
    }
    return false;
}

}  // namespace tarnwell
