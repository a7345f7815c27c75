/*
 * Turns a published list's bytes into numbered texts and non-overlapping pieces, in two phases.
 * The reading loop checks one line at a time, stores its text once under a number and appends a
 * row that refers to that number. Only when the input is exhausted are the rows sorted by width
 * and given their addresses, because a narrow range may come after the wide one that holds it. The
 * counters for skipped, cut and cleaned lines build up in the caller's RangeList along the way.
 */
#include "range_list.h"

#include "codepage.h"
#include "country_names.h"
#include "csv_reader.h"
#include "list_text.h"
#include "record_text.h"
#include "registry_statistics.h"

#include <algorithm>
#include <unordered_map>

namespace tarnwell {
namespace {

// Lines reported one by one; past these, bad lines are only counted.
constexpr uint64_t kBadLinesShown = 10;

// False for an empty field, so a blank AS column never yields a bare "AS".
bool allDigits(std::string_view text)
{
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

bool isTwoLetters(std::string_view text)
{
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return text.size() == 2 && letter(text[0]) && letter(text[1]);
}

// The text a line gives, from its fields behind start and end.
std::string lineText(ListRole role, const std::vector<std::string> &fields, bool &noName)
{
    noName = false;
    if (role == ListRole::Code)
        return fields[2];
    if (role == ListRole::Country) {
        const std::string_view name = ChineseCountryName(fields[2]);
        if (!name.empty())
            return std::string(name);
        // Only a two-letter code is reported as lacking a name; a longer text, such as a country
        // already written out, is kept without a count.
        noName = isTwoLetters(fields[2]);
        return fields[2];
    }
    std::string text;
    std::size_t first = 2;
    // A number counts as an AS number only when another field follows it; a text that is just
    // digits in a three-field line stays as written.
    if (fields.size() > 3 && allDigits(fields[2])) {
        text = "AS" + fields[2];
        first = 3;
    }
    // Empty fields are passed over so that they leave no double blank: "64500,Example,,Net" gives
    // "AS64500 Example Net".
    for (std::size_t i = first; i < fields.size(); ++i) {
        if (fields[i].empty())
            continue;
        if (!text.empty())
            text.push_back(' ');
        text += fields[i];
    }
    return text;
}

class ListReader {
public:
    ListReader(RangeList &list, std::ostream &warnings) : list_(list), warnings_(warnings) {}

    void badLine(uint64_t line, const std::string &why)
    {
        // The count rises for every bad line, shown or not, since the closing message subtracts
        // the shown ones from it.
        if (++list_.badLines <= kBadLinesShown)
            warnings_ << "dbconvert: warning: " << list_.fileName << " line " << line << ": " << why
                      << "; line skipped\n";
    }

    // The number of the text in list_.texts. Cleaning and cutting come before the lookup, so two
    // texts that become equal only then share one number. The counters go up per line, not per
    // distinct text.
    uint32_t textNumber(std::string text)
    {
        // Conversion comes first because the cut below measures UTF-8 bytes.
        if (list_.gb18030)
            text = Reencode(CP_GB18030, CP_UTF8, text);  // every stored text is UTF-8
        if (BlankControlCharacters(text))
            ++list_.cleanedTexts;
        const std::string_view cut = CutText(CP_UTF8, text);
        if (cut.size() < text.size()) {
            ++list_.cutTexts;
            text.resize(cut.size());
        }
        const auto [it, added] = numbers_.try_emplace(text, static_cast<uint32_t>(list_.texts.size()));
        if (added)
            list_.texts.push_back(text);
        return it->second;
    }

    void add(IpAddress start, IpAddress end, uint32_t text)
    {
        ++list_.rangesRead;
        // Equal high halves put the range inside one /64; it fills that /64 only when the low half
        // runs from 0 to all ones.
        if (list_.ipv6 && start.high == end.high && (start.low != 0 || end.low != ~uint64_t{0}))
            ++list_.narrowerThanPrefix;
        list_.rows.push_back({start, end, text});
    }

    void settle()
    {
        const std::vector<Given> given = SettleNarrowestFirst(list_.rows, list_.ranges);
        list_.overlapping =
            static_cast<uint64_t>(std::ranges::count_if(given, [](Given g) { return g != Given::Whole; }));
    }

private:
    RangeList &list_;
    std::ostream &warnings_;
    std::unordered_map<std::string, uint32_t> numbers_;
};

const char *familyName(bool ipv6)
{
    return ipv6 ? "IPv6" : "IPv4";
}

}  // namespace

// A 128-bit subtraction in two halves, for rows whose end is not below their start. From high 1,
// low 2^64-1 to high 2, low 0, the low half wraps to 1 and borrows, leaving high 0: a width of 1,
// two addresses. Leaving out the final plus one lets the full address space fit.
IpAddress Width(const ListRow &row)
{
    const uint64_t borrow = row.end.low < row.start.low ? 1 : 0;
    return {row.start.family, row.end.high - row.start.high - borrow, row.end.low - row.start.low};
}

std::vector<Given> SettleNarrowestFirst(const std::vector<ListRow> &rows, RangeCoverage<IpAddress, uint32_t> &ranges)
{
    std::vector<uint32_t> order(rows.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Indices are sorted, not rows, so that each result can be stored at its row's own place;
    // stability keeps equal widths in list order.
    std::ranges::stable_sort(order, {}, [&](uint32_t i) { return Width(rows[i]); });
    std::vector<Given> given(rows.size());
    for (const uint32_t i : order)
        given[i] = ranges.give(rows[i].start, rows[i].end, rows[i].text);
    return given;
}

bool ReadRangeList(std::string_view bytes, ListRole role, std::optional<bool> ipv6, RangeList &list,
                   std::ostream &warnings, std::string &error)
{
    const TextEncoding encoding = DecideEncoding(bytes);
    list.gb18030 = encoding == TextEncoding::Gb18030;
    ListReader reader(list, warnings);
    // A registry's statistics file holds both families: it gives the one
    // asked for, IPv6 unless told.
    const bool registry = IsRegistryStatistics(bytes);
    RegistryStatistics records(bytes, ipv6.value_or(true));
    CsvReader csv(bytes);
    auto nextLine = [&](CsvLine &line) { return registry ? records.next(line) : csv.next(line); };
    CsvLine line;
    bool familyKnown = ipv6.has_value();
    if (familyKnown)
        list.ipv6 = *ipv6;
    uint64_t familyLine = 0;
    bool first = true;
    while (nextLine(line)) {
        // Cleared before any check, so a header is excused only as the very first line, even if
        // that line is skipped for another reason.
        const bool firstLine = first;
        first = false;
        if (!IsWellFormed(encoding, line.text)) {
            reader.badLine(line.number, NotWellFormed(encoding));
            continue;
        }
        if (!line.error.empty()) {
            reader.badLine(line.number, line.error);
            continue;
        }
        IpAddress start, end;
        // Checked before the field count, so that a header with fewer than three columns still
        // passes quietly.
        if (!ReadListAddress(line.fields[0], false, start)) {
            if (!firstLine || !IsColumnHeader(line.fields))
                reader.badLine(line.number, "\"" + line.fields[0] + "\" is not an address");
            continue;
        }
        if (line.fields.size() < 3) {
            reader.badLine(line.number, "fewer than three fields (start, end, text)");
            continue;
        }
        if (!ReadListAddress(line.fields[1], true, end)) {
            reader.badLine(line.number, "\"" + line.fields[1] + "\" is not an address");
            continue;
        }
        if (start.ipv6() != end.ipv6()) {
            reader.badLine(line.number, "the start is " + std::string(familyName(start.ipv6())) + ", the end " +
                                            familyName(end.ipv6()));
            continue;
        }
        // Width relies on this order; a reversed range would wrap round to a huge width.
        if (end < start) {
            reader.badLine(line.number, "the end lies below the start");
            continue;
        }
        // Only a range that is read decides the family, or breaks it.
        if (!familyKnown) {
            list.ipv6 = start.ipv6();
            familyKnown = true;
            // Stays 0 when the caller gave the family, which is how the error below chooses its
            // wording.
            familyLine = line.number;
        } else if (start.ipv6() != list.ipv6) {
            // A list of the other family is the wrong list, not a bad line.
            error = list.fileName + " line " + std::to_string(line.number) + ": an " + familyName(start.ipv6()) +
                    " range, but " +
                    (familyLine ? "line " + std::to_string(familyLine) + " of this list is an " +
                                      familyName(list.ipv6) + " range"
                                : std::string("the lists before it hold ") + familyName(list.ipv6) + " ranges");
            // Leaves before settling, so the rows read so far have not been laid into the ranges.
            return false;
        }
        bool noName = false;
        // Reached only after every check, so a skipped line adds no text.
        const uint32_t text = reader.textNumber(lineText(role, line.fields, noName));
        if (noName)
            ++list.codesWithoutName[line.fields[2]];
        reader.add(start, end, text);
    }
    reader.settle();
    // With 13 bad lines, ten were shown and this reports 3 more.
    if (list.badLines > kBadLinesShown)
        warnings << "dbconvert: warning: " << list.fileName << ": " << list.badLines - kBadLinesShown
                 << " more line(s) skipped\n";
    if (list.rangesRead == 0) {
        error = list.fileName + " holds no range that can be read";
        return false;
    }
    return true;
}

}  // namespace tarnwell
