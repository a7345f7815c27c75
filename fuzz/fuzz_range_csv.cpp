// Any bytes as a CSV range list, through the CSV reader and everything that
// reads through it. Every line the reader accepts must read back the same
// when its fields are written out quoted; a database built from the text must
// be one the engine accepts and can search; MyIP.dbf from it must load.
#include "csv_reader.h"
#include "fuzz_support.h"
#include "ipdb.h"
#include "list_database.h"
#include "myip_table.h"
#include "range_list.h"
#include "user_ranges.h"

#include <cstdlib>
#include <sstream>

namespace {

std::string quoted(const std::vector<std::string> &fields)
{
    std::string line;
    for (const std::string &f : fields) {
        if (!line.empty())
            line += ',';
        line += '"';
        for (char c : f) {
            if (c == '"')
                line += '"';
            line += c;
        }
        line += '"';
    }
    return line;
}

void checkReader(std::string_view text)
{
    tarnwell::CsvReader reader(text);
    tarnwell::CsvLine line;
    uint64_t previous = 0;
    while (reader.next(line)) {
        if (line.number <= previous || line.error.empty() == line.fields.empty())
            std::abort();
        previous = line.number;
        if (!line.error.empty())
            continue;
        std::vector<std::string> again;
        std::string error;
        if (!tarnwell::SplitCsvLine(quoted(line.fields), again, error) || again != line.fields)
            std::abort();
    }
}

void checkDatabase(std::string_view text)
{
    std::ostringstream warnings;
    std::string error;
    tarnwell::RangeList country, local;
    country.fileName = "c.csv";
    local.fileName = "l.csv";
    if (!tarnwell::ReadRangeList(text, tarnwell::ListRole::Country, std::nullopt, country, warnings, error))
        return;
    const bool hasLocal =
        tarnwell::ReadRangeList(text, tarnwell::ListRole::Local, country.ipv6, local, warnings, error);
    std::vector<uint8_t> image;
    tarnwell::ListDatabaseSummary summary;
    if (!tarnwell::BuildListDatabase(country, hasLocal ? &local : nullptr, nullptr, "fuzz", image, summary, error))
        std::abort();  // nothing this small outgrows 4 GiB
    image.resize(image.size() + tarnwell::kIpdbPadding);
    if (tarnwell::CheckIpdbImage(image) != tarnwell::LoadCheck::kPassed)
        std::abort();  // the converter wrote a file the engine refuses
    fuzzing::Result result;
    for (uint64_t address : fuzzing::addresses(reinterpret_cast<const uint8_t *>(text.data()), text.size())) {
        // Every address lies at or above the first key, 0: each must answer.
        const bool found = country.ipv6 ? tarnwell::LookupLodeV6({address, address}, &result.record, image)
                                        : tarnwell::LookupLodeV4(static_cast<uint32_t>(address), &result.record, image);
        if (!found)
            std::abort();
    }
}

void checkMyIp(std::string_view text)
{
    std::ostringstream warnings;
    std::string error;
    std::vector<tarnwell::MyIpRow> rows;
    tarnwell::MyIpSummary summary;
    if (!tarnwell::ReadMyIpCsv(text, "mine.csv", rows, summary, warnings, error))
        return;
    const std::vector<uint8_t> dbf = tarnwell::WriteMyIpDbf(rows, {2026, 1, 1});
    tarnwell::UserRangeTable table;
    if (tarnwell::LoadUserRanges(dbf, table) != tarnwell::LoadCheck::kPassed || table.rowCount != rows.size())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    checkReader(text);
    checkDatabase(text);
    checkMyIp(text);
    return 0;
}
