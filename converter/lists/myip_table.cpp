/*
 * Turns a CSV of ranges into rows of text and the rows into the bytes of a dBase III table.
 * ReadMyIpCsv decides the encoding once for the file, skips lines it cannot use and writes the
 * bounds in fixed-width forms. WriteMyIpDbf then sizes the two text fields by the longest value
 * and writes header, field descriptors and records. It relies on the reader's limit on text
 * length, as a field's length is stored in one byte.
 */
#include "myip_table.h"

#include "address_text.h"
#include "codepage.h"
#include "csv_reader.h"
#include "list_address.h"
#include "list_text.h"

#include <algorithm>
#include <array>

namespace tarnwell {
namespace {

constexpr uint64_t kBadLinesShown = 10;
// A dBase III character field holds at most 254 bytes; the engine keeps 255.
constexpr std::size_t kMaxTextBytes = 254;
// The width of a text field when all its values are shorter, so a table of empty texts still has
// fields of a usable width.
constexpr std::size_t kMinTextField = 20;

// Lowest byte first: 225 in two bytes becomes E1 00. Bits beyond `width` bytes are dropped.
void putLe(std::vector<uint8_t> &bytes, uint64_t value, unsigned width)
{
    for (unsigned i = 0; i < width; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

// Rows are appended and counters counted up, neither being reset, so the caller passes both fresh.
// The test for an empty result looks at the whole of `rows`.
bool ReadMyIpCsv(std::string_view bytes, std::string_view fileName, std::vector<MyIpRow> &rows, MyIpSummary &summary,
                 std::ostream &warnings, std::string &error)
{
    const TextEncoding encoding = DecideEncoding(bytes);
    summary.readAsGb18030 = encoding == TextEncoding::Gb18030;
    auto badLine = [&](uint64_t line, const std::string &why) {
        // Counts on past the lines shown, so that the total left out can be told at the end.
        if (++summary.badLines <= kBadLinesShown)
            warnings << "dbconvert: warning: " << fileName << " line " << line << ": " << why << "; line skipped\n";
    };
    // The order matters: control characters become blanks first so that trailing ones are trimmed
    // too, and the cut comes after the conversion because the limit counts GB18030 bytes.
    auto storedText = [&](std::string text) {
        BlankControlCharacters(text);
        if (!summary.readAsGb18030)
            text = Reencode(CP_UTF8, CP_GB18030, text);
        if (text.size() > kMaxTextBytes) {
            ++summary.cutTexts;
            // Cuts at a character's end: one letter and 127 two-byte characters make 255 bytes and
            // are cut to 253, not to 254 with half a character.
            text.resize(wholeCharPrefix(CP_GB18030, text.data(), kMaxTextBytes));
        }
        // The engine drops trailing blanks of a field; so does the table.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    };

    CsvReader csv(bytes);
    CsvLine line;
    bool first = true;
    while (csv.next(line)) {
        // Used up by the first line the reader gives, even one that is skipped, so a column header
        // further down is reported as a bad line.
        const bool firstLine = first;
        first = false;
        if (!IsWellFormed(encoding, line.text)) {
            badLine(line.number, NotWellFormed(encoding));
            continue;
        }
        if (!line.error.empty()) {
            badLine(line.number, line.error);
            continue;
        }
        if (line.fields.size() > 4) {
            badLine(line.number, "more than four fields (start, end, country, local); quote a text that holds a comma");
            continue;
        }
        IpAddress start, end;
        const std::string &startText = line.fields[0];
        const std::string endText = line.fields.size() > 1 ? line.fields[1] : std::string();
        // A slash means a network only while the end field is empty. With an end given, the start
        // is read as a plain address or prefix.
        const bool network = endText.empty() && startText.find('/') != std::string::npos;
        if (network ? !ReadNetwork(startText, start, end) : !ReadListAddress(startText, false, start)) {
            if (!firstLine || !IsColumnHeader(line.fields))
                badLine(line.number, "\"" + startText + "\" is not an address or a network");
            continue;
        }
        // A lone address is a range of its own; a lone /64 prefix, that /64.
        if (!network && !ReadListAddress(endText.empty() ? startText : endText, true, end)) {
            badLine(line.number, "\"" + endText + "\" is not an address");
            continue;
        }
        // Tested before the order of the bounds, which means something only within one family.
        if (start.ipv6() != end.ipv6()) {
            badLine(line.number, "start and end are of different address families");
            continue;
        }
        if (end < start) {
            badLine(line.number, "the end lies below the start");
            continue;
        }
        MyIpRow row;
        if (start.ipv6()) {
            // Whole /64s start at low half 0 and end at all ones. 2001:db8::5 to 2001:db8::9 is
            // counted here, and both its bounds are stored as 20010DB800000000.
            if (start.low != 0 || end.low != ~uint64_t{0})
                ++summary.widenedToPrefix;
            char text[kIpv6PrefixSize];
            FormatIpv6Prefix(start.high, text);
            row.startIpV6 = text;
            FormatIpv6Prefix(end.high, text);
            row.endIpV6 = text;
        } else {
            char text[kPaddedIpv4Size];
            FormatPaddedIpv4(static_cast<uint32_t>(start.low), text);
            row.startIp = text;
            FormatPaddedIpv4(static_cast<uint32_t>(end.low), text);
            row.endIp = text;
        }
        row.country = storedText(line.fields.size() > 2 ? line.fields[2] : std::string());
        row.local = storedText(line.fields.size() > 3 ? line.fields[3] : std::string());
        rows.push_back(std::move(row));
    }
    // With 13 bad lines, ten were shown and this says 3 more.
    if (summary.badLines > kBadLinesShown)
        warnings << "dbconvert: warning: " << fileName << ": " << summary.badLines - kBadLinesShown
                 << " more line(s) skipped\n";
    if (rows.empty()) {
        error = std::string(fileName) + " holds no range that can be read";
        return false;
    }
    return true;
}

// No value may be longer than its field, or the padding length below would wrap. The text widths
// are taken from the rows for that reason; the bounds have to come in the fixed-width forms.
std::vector<uint8_t> WriteMyIpDbf(const std::vector<MyIpRow> &rows, DbfDate updated)
{
    std::size_t countryWidth = kMinTextField, localWidth = kMinTextField;
    for (const MyIpRow &row : rows) {
        countryWidth = std::max(countryWidth, row.country.size());
        localWidth = std::max(localWidth, row.local.size());
    }
    struct Field {
        const char *name;
        std::size_t length;
        // A pointer to the member lets one table drive both the descriptors and the records, so
        // their order cannot drift apart.
        std::string MyIpRow::*value;
    };
    const std::array<Field, 6> fields{{
        {"STARTIP", kPaddedIpv4Size - 1, &MyIpRow::startIp},
        {"ENDIP", kPaddedIpv4Size - 1, &MyIpRow::endIp},
        {"STARTIPV6", kIpv6PrefixSize - 1, &MyIpRow::startIpV6},
        {"ENDIPV6", kIpv6PrefixSize - 1, &MyIpRow::endIpV6},
        {"COUNTRY", countryWidth, &MyIpRow::country},
        {"LOCAL", localWidth, &MyIpRow::local},
    }};
    std::size_t recordLength = 1;  // the deletion flag
    for (const Field &f : fields)
        recordLength += f.length;
    // 32 bytes of header, 32 for each field and the closing 0x0D: 225 for the six fields.
    const std::size_t headerLength = 32 + 32 * fields.size() + 1;

    std::vector<uint8_t> dbf;
    dbf.reserve(headerLength + rows.size() * recordLength + 1);
    dbf.push_back(0x03);  // dBase III without memo fields
    // The year is one byte counted from 1900, so 2024 is stored as 124.
    dbf.push_back(static_cast<uint8_t>(updated.year - 1900));
    dbf.push_back(static_cast<uint8_t>(updated.month));
    dbf.push_back(static_cast<uint8_t>(updated.day));
    putLe(dbf, rows.size(), 4);
    putLe(dbf, headerLength, 2);
    putLe(dbf, recordLength, 2);
    // Fills the header up to 32 bytes: 4 for version and date, 8 for the sizes, 20 here.
    dbf.insert(dbf.end(), 20, 0);
    for (const Field &f : fields) {
        std::string name = f.name;
        // The name takes 11 bytes with zeros behind it; type, address, length and the rest bring
        // the descriptor to 32.
        name.resize(11, '\0');
        dbf.insert(dbf.end(), name.begin(), name.end());
        dbf.push_back('C');
        putLe(dbf, 0, 4);
        dbf.push_back(static_cast<uint8_t>(f.length));
        dbf.insert(dbf.end(), 15, 0);
    }
    dbf.push_back(0x0D);
    for (const MyIpRow &row : rows) {
        // A blank in the deletion flag marks the record as in use.
        dbf.push_back(' ');
        for (const Field &f : fields) {
            const std::string &value = row.*f.value;
            dbf.insert(dbf.end(), value.begin(), value.end());
            dbf.insert(dbf.end(), f.length - value.size(), ' ');
        }
    }
    // The end-of-file mark, the one byte beyond header and records in the reserve above.
    dbf.push_back(0x1A);
    return dbf;
}

}  // namespace tarnwell
