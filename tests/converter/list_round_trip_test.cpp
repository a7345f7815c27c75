// The range-list conversion on a slice of the real lists shipped in data/:
// the first and the last address of every range answer, through the engine,
// the texts that a plain reading of the lists gives them. The reading here is
// deliberately naive (every range that holds the address, the narrowest
// winning), and skips the addresses whose /64 holds a range boundary, where
// the file's /64 keys cannot follow the lists.
#include "list_stages.h"

#include "country_names.h"
#include "csv_reader.h"
#include "fake_file_system.h"
#include "list_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unordered_set>

namespace {

using tarnwell::IpAddress;

// Lines 100,001 to 120,000 of the country list: its first lines are crowded
// with ranges narrower than a /64, which this check must skip.
constexpr std::size_t kSliceFirst = 100000, kSliceLines = 20000;

struct Range {
    IpAddress start, end;
    std::string text;
    std::size_t line;
};

std::string readFile(const std::string &name)
{
    std::ifstream in(std::string(TARNWELL_RANGE_LISTS_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The ranges of a list's text, with the text the plain reading gives them.
std::vector<Range> parse(const std::string &csv, bool countryList)
{
    std::vector<Range> ranges;
    tarnwell::CsvReader reader(csv);
    tarnwell::CsvLine line;
    while (reader.next(line)) {
        tarnwell::IpAddress start, end;
        if (!tarnwell::ReadListAddress(line.fields.at(0), false, start) ||
            !tarnwell::ReadListAddress(line.fields.at(1), true, end))
            ADD_FAILURE() << "line " << line.number;
        std::string text;
        if (countryList) {
            const std::string_view name = tarnwell::ChineseCountryName(line.fields.at(2));
            text = name.empty() ? line.fields.at(2) : std::string(name);
        } else {
            text = "AS" + line.fields.at(2) + (line.fields.at(3).empty() ? "" : " " + line.fields.at(3));
        }
        ranges.push_back({start, end, text, line.number});
    }
    return ranges;
}

// Lines first + 1 to first + count of a text.
std::string someLines(const std::string &csv, std::size_t first, std::size_t count)
{
    auto skip = [&](std::size_t at, std::size_t lines) {
        for (std::size_t i = 0; i < lines && at < csv.size(); ++i) {
            const std::size_t lineFeed = csv.find('\n', at);
            at = lineFeed == std::string::npos ? csv.size() : lineFeed + 1;
        }
        return at;
    };
    const std::size_t begin = skip(0, first);
    return csv.substr(begin, skip(begin, count) - begin);
}

class PlainReading {
public:
    explicit PlainReading(std::vector<Range> ranges) : ranges_(std::move(ranges))
    {
        std::ranges::sort(ranges_, {}, &Range::start);
        IpAddress reach{};
        for (const Range &r : ranges_) {
            reach = std::max(reach, r.end);
            reach_.push_back(reach);
        }
    }

    // The text of the narrowest range holding `a` (of two as wide, the
    // earlier line's), or null.
    const std::string *at(IpAddress a) const
    {
        const Range *best = nullptr;
        auto width = [](const Range &r) {
            const uint64_t borrow = r.end.low < r.start.low ? 1 : 0;
            return IpAddress::V6(r.end.high - r.start.high - borrow, r.end.low - r.start.low);
        };
        std::size_t i = std::ranges::upper_bound(ranges_, a, {}, &Range::start) - ranges_.begin();
        while (i-- > 0 && !(reach_[i] < a)) {
            const Range &r = ranges_[i];
            if (a <= r.end && (!best || width(r) < width(*best) || (width(r) == width(*best) && r.line < best->line)))
                best = &r;
        }
        return best ? &best->text : nullptr;
    }

    void addInnerBoundaries(std::unordered_set<uint64_t> &prefixes) const
    {
        for (const Range &r : ranges_) {
            if (r.start.low != 0)
                prefixes.insert(r.start.high);
            if (r.end.low != ~uint64_t{0})
                prefixes.insert(r.end.high);
        }
    }

    const std::vector<Range> &ranges() const { return ranges_; }

private:
    std::vector<Range> ranges_;
    std::vector<IpAddress> reach_;  // the highest end among the ranges up to each
};

TEST(ListRoundTrip, EveryRangeOfASliceOfTheRealListsAnswersAsTheListsSay)
{
    const std::string country = someLines(readFile("geo-whois-asn-country-ipv6.csv"), kSliceFirst, kSliceLines);
    ASSERT_GT(country.size(), 100000u) << "the shipped lists were not unpacked";
    const PlainReading countries(parse(country, true));
    IpAddress sliceStart = tarnwell::kLastIpv6, sliceEnd{};
    for (const Range &r : countries.ranges()) {
        sliceStart = std::min(sliceStart, r.start);
        sliceEnd = std::max(sliceEnd, r.end);
    }
    // The local list's lines that reach into the slice.
    std::string local;
    {
        const std::string all = readFile("asn-ipv6.csv");
        tarnwell::CsvReader reader(all);
        tarnwell::CsvLine line;
        std::size_t lineStart = 0;
        while (reader.next(line)) {
            const std::size_t lineEnd = all.find('\n', lineStart);
            tarnwell::IpAddress start, end;
            if (tarnwell::ReadListAddress(line.fields.at(0), false, start) &&
                tarnwell::ReadListAddress(line.fields.at(1), true, end) && start <= sliceEnd && sliceStart <= end)
                local += all.substr(lineStart, lineEnd - lineStart + 1);
            lineStart = lineEnd + 1;
        }
    }
    const PlainReading locals(parse(local, false));

    converter_test::FakeFileSystem fs;
    fs.files = {{"c.csv", country}, {"l.csv", local}};
    std::ostringstream out, err;
    tarnwell::Console console{out, err};
    ASSERT_TRUE(tarnwell::convertListsToDb(fs, console, {"c.csv", "l.csv", "", "slice"})) << err.str();
    const converter_test::IpdbAnswers answers(fs.files.at("Sixlode.db"));
    ASSERT_TRUE(answers.valid());

    std::unordered_set<uint64_t> split;
    countries.addInnerBoundaries(split);
    locals.addInnerBoundaries(split);
    std::size_t checked = 0, skipped = 0, mismatches = 0;
    for (const Range &r : countries.ranges()) {
        for (IpAddress a : {r.start, r.end}) {
            if (split.contains(a.high)) {
                ++skipped;
                continue;
            }
            const std::string *c = countries.at(a);
            const std::string *l = locals.at(a);
            const std::string expected = !c && !l ? "未知数据|" : (c ? *c : "") + "|" + (l ? *l : "");
            tw_wchar_t country16[TARNWELL_TEXT_CAPACITY], local16[TARNWELL_TEXT_CAPACITY];
            AddressRecordW record{country16, local16};
            ASSERT_TRUE(tarnwell::LookupLodeV6({a.low, a.high}, &record, answers.image));
            const std::string got = converter_test::utf8(country16) + "|" + converter_test::utf8(local16);
            ++checked;
            if (got != expected && ++mismatches <= 5)
                ADD_FAILURE() << "line " << r.line << ": " << std::hex << a.high << ":" << a.low << " answers " << got
                              << ", the lists say " << expected;
        }
    }
    EXPECT_EQ(mismatches, 0u) << "of " << checked;
    // The /64s with boundaries inside are few; the check must cover nearly all.
    EXPECT_LT(skipped * 10, checked) << skipped << " skipped";
}

}  // namespace
