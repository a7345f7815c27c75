/*
 * Drives four conversions of range lists from input names to a written file. Lists come in through
 * readList, and the helpers it works with return false once `console.fail` has told the reason, so
 * a stage only has to pass that false on. The stages that write their own output build it whole in
 * memory and hand it to writeOutput last, after the output name was checked against the inputs.
 * The refresh of a QQWry.dat instead prepares its sources and gives convertDatToDb a callback that
 * applies them. The order of steps inside a stage matters, as later steps work on what earlier
 * ones left in the lists.
 */
#include "list_stages.h"

#include "address_writer.h"
#include "as_countries.h"
#include "codepage.h"
#include "converter_files.h"
#include "list_database.h"
#include "list_text.h"
#include "operator_names.h"
#include "qqwry_refresh.h"
#include "range_overlay.h"
#include "record_text.h"
#include "special_blocks.h"
#include "stages.h"

#include <string_view>

namespace tarnwell {
namespace {

// Only exactly 1 takes the singular, so an empty count reads "0 ranges". The two words may carry a
// verb, which lets a whole clause agree with the number.
std::string count(uint64_t n, const char *one, const char *many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Fills `list` and turns the counters that ReadRangeList left in it into warnings. Only a file
// that cannot be read, or a false from ReadRangeList, ends the stage; what the counters tell of is
// reported and the list is used. An empty `ipv6` leaves the family to the list, and the caller
// finds it in `list.ipv6` afterwards.
bool readList(FileSystem &fs, Console &console, const std::string &name, ListRole role, std::optional<bool> ipv6,
              RangeList &list)
{
    console.out << "reading " << (role == ListRole::Local ? "local" : "country") << " list " << name << "...\n";
    std::string bytes;
    FileError error;
    if (!ReadWholeFile(fs, name, bytes, error))
        return console.fail(error.reason);
    // Set before the parse: ReadRangeList gets no file name of its own, only the one in `list`.
    list.fileName = name;
    std::string why;
    if (!ReadRangeList(bytes, role, ipv6, list, console.err, why))
        return console.fail(why);

    if (list.gb18030)
        console.warn(name + " is not UTF-8; its texts were taken as GB18030");
    if (!list.codesWithoutName.empty()) {
        std::string codes;
        // The codes are joined into one warning, with a comma before each but the first, as in "XA
        // (3 ranges), XB (1 range)".
        for (const auto &[code, ranges] : list.codesWithoutName)
            codes += (codes.empty() ? "" : ", ") + code + " (" + count(ranges, "range", "ranges") + ")";
        console.warn(name + ": " + count(list.codesWithoutName.size(), "code has", "codes have") +
                     " no Chinese name and " + (list.codesWithoutName.size() == 1 ? "is" : "are") +
                     " kept as written: " + codes);
    }
    if (list.narrowerThanPrefix > 0)
        console.warn(name + ": " + count(list.narrowerThanPrefix, "range is", "ranges are") +
                     " narrower than a /64; each /64 answers with the first range that reaches into it");
    if (list.overlapping > 0)
        console.warn(name + ": " + count(list.overlapping, "range overlaps", "ranges overlap") +
                     " narrower ranges of the list, which keep the addresses they share");
    if (list.cleanedTexts > 0)
        console.warn(name + ": " + count(list.cleanedTexts, "text held", "texts held") +
                     " control characters, written as blanks");
    if (list.cutTexts > 0)
        console.warn(name + ": " + count(list.cutTexts, "text was", "texts were") + " cut to 255 bytes");
    return true;
}

// Cuts after the last slash or backslash, whichever comes later, so "lists/a\b.csv" gives "b.csv".
// A path without either comes back whole.
std::string baseName(const std::string &path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// `inputs` may hold empty names, for the lists a job goes without. The `||` reaches `console.fail`
// only when the check fails, and its false is then the result.
bool usableOutput(FileSystem &fs, Console &console, const std::string &name, const std::vector<std::string> &inputs)
{
    FileError error;
    return CheckOutputTarget(fs, name, inputs, error) || console.fail(error.reason);
}

// The bytes are viewed as characters, not copied, so `bytes` must stay unchanged until ReplaceFile
// returns.
bool writeOutput(FileSystem &fs, Console &console, const std::string &name, const std::vector<uint8_t> &bytes)
{
    FileError error;
    const std::string_view view(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    if (!ReplaceFile(fs, name, view, error))
        return console.fail(error.reason);
    return true;
}

// The operators' names from the AS ranges and the QQWry.dat of `job`.
bool nameOperators(FileSystem &fs, Console &console, const ListConversion &job, const RangeList &country,
                   const RangeList &local, CountryLocalTexts &renamed)
{
    // Read as IPv4 whatever the family of the joined lists, because FindOperatorNames takes only
    // the low 32 bits of each bound.
    RangeList asRanges;
    if (!readList(fs, console, job.operatorsList, ListRole::Local, false, asRanges))
        return false;
    console.out << "reading " << job.qqwry << "...\n";
    std::string bytes;
    FileError fileError;
    if (!ReadWholeFile(fs, job.qqwry, bytes, fileError))
        return console.fail(fileError.reason);
    OperatorNames names;
    // The image points into `bytes`, which must outlive the call below: the tallies made there
    // hold views into it.
    const Image image(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    const LoadCheck check = FindOperatorNames(asRanges, image, names);
    if (check != LoadCheck::kPassed)
        return console.fail(job.qqwry + " cannot be read: " + LoadCheckText(check));
    // The result is keyed by the text numbers of `country` and `local` as they stand now. A step
    // that renumbers texts after this would attach the names to the wrong ones.
    renamed = ChineseOperatorTexts(country, local, names);
    console.out << job.qqwry << ": " << count(names.size(), "AS has", "ASes have") << " an operator's name\n";
    return true;
}

}  // namespace

// Joins the lists in a fixed order: the country list, the fill list, the local list, the countries
// of ASes, the special blocks, the operators' names, then the database. Each step reads or changes
// what the ones before it left in `country` and `local`, so moving one changes the answers.
bool convertListsToDb(FileSystem &fs, Console &console, const ListConversion &job)
{
    const std::vector<std::string> inputs = {job.countryList, job.localList, job.fillList, job.operatorsList,
                                             job.qqwry};
    // A name that was given is checked before the lists are read. The default name depends on the
    // family of the country list, so its check has to wait until that list is in memory.
    if (!job.output.empty() && !usableOutput(fs, console, job.output, inputs))
        return false;
    RangeList country, local;
    // This list settles the family. With `job.ipv6` empty, `country.ipv6` holds the answer
    // afterwards, and the other lists are read with that value so that the families cannot differ.
    if (!readList(fs, console, job.countryList, ListRole::Country, job.ipv6, country))
        return false;
    if (!job.fillList.empty()) {
        RangeList fill;
        if (!readList(fs, console, job.fillList, ListRole::Country, country.ipv6, fill))
            return false;
        // Laid before the local list is looked at, so that GiveAsCountries below finds the filled
        // country list and not the gaps of the first one.
        const FillSummary laid = LayFillList(country, fill);
        console.out << job.fillList << ": " << count(laid.narrower, "range answers", "ranges answer") << " where "
                    << job.countryList << " has only a wider range, "
                    << count(laid.filling, "range fills", "ranges fill") << " addresses it leaves out\n";
    }
    const bool hasLocal = !job.localList.empty();
    if (hasLocal && !readList(fs, console, job.localList, ListRole::Local, country.ipv6, local))
        return false;
    // Without a local list nothing has set the family of `local`, yet LaySpecialBlocks still gets
    // it and it may go into the database.
    local.ipv6 = country.ipv6;
    if (hasLocal) {
        // Needs both lists complete: it is the pieces that no country list names, the fill list
        // included, that take the country of their AS.
        const uint64_t given = GiveAsCountries(country, local);
        if (given > 0)
            console.out << job.localList << ": "
                        << count(given, "piece no country list names takes", "pieces no country list names take")
                        << " the country of its AS\n";
    }
    // Follows the steps above so that the blocks lie over the lists and over the countries taken
    // from ASes.
    if (job.specialBlocks)
        LaySpecialBlocks(country, local);
    // Stays empty without an operators list, and BuildListDatabase is then given null in its
    // place.
    CountryLocalTexts renamed;
    const bool operators = !job.operatorsList.empty();
    if (operators && !nameOperators(fs, console, job, country, local, renamed))
        return false;

    // Without an edition of its own the database is named after its lists: "in/geo.csv" and
    // "in/as.csv" give "geo.csv + as.csv". The fill list is not mentioned.
    std::string edition = job.edition;
    if (edition.empty())
        edition = baseName(job.countryList) + (hasLocal ? " + " + baseName(job.localList) : "");
    BlankControlCharacters(edition);
    // Only the length of what CutText keeps is used, and the edition is shortened in place.
    // Blanking first changes no length, since it puts one byte for one byte.
    edition.resize(CutText(CP_UTF8, edition).size());

    const std::string output =
        !job.output.empty() ? job.output : FindFileName(fs, country.ipv6 ? "Sixlode.db" : "QQWry.db");
    if (job.output.empty() && !usableOutput(fs, console, output, inputs))
        return false;
    console.out << "writing " << output << "...\n";
    std::vector<uint8_t> db;
    ListDatabaseSummary summary;
    std::string error;
    // The special blocks may put ranges into `local` even when no local list was given, so it is
    // passed on in that case too. The warnings below ask for `hasLocal` instead, because they name
    // the local list's file.
    const bool anyLocal = hasLocal || job.specialBlocks;
    if (!BuildListDatabase(country, anyLocal ? &local : nullptr, operators ? &renamed : nullptr, edition, db, summary,
                           error))
        return console.fail("cannot build " + output + ": " + error);
    if (operators)
        console.out << summary.renamedEntries << " of the " << summary.countryEntries
                    << " answers in China name the operator as QQWry.dat does\n";
    if (summary.shadowed > 0)
        console.warn(count(summary.shadowed, "piece", "pieces") + " of the joined lists " +
                     (summary.shadowed == 1 ? "lies" : "lie") + " inside a /64 that an earlier piece answers for");
    if (hasLocal && summary.localOnly > 0)
        console.warn(count(summary.localOnly, "piece", "pieces") + " named by " + job.localList + " " +
                     (summary.localOnly == 1 ? "lies" : "lie") + " outside every range of " + job.countryList +
                     "; their country text is empty");
    if (hasLocal && summary.countryOnly > 0)
        console.warn(count(summary.countryOnly, "piece", "pieces") + " named by " + job.countryList + " " +
                     (summary.countryOnly == 1 ? "lies" : "lie") + " outside every range of " + job.localList +
                     "; their local text is empty");
    // Nothing is written before the database is complete, so a failure up to here leaves an
    // earlier output file as it was.
    if (!writeOutput(fs, console, output, db))
        return false;
    console.out << output << ": " << count(summary.entries, "index entry", "index entries") << ", " << db.size()
                << " bytes\n";
    return true;
}

// Reads every list and the operators' names before convertDatToDb starts, so that a bad source
// stops the job early. The refresh itself waits in the callback.
bool convertRefreshedQQWry(FileSystem &fs, Console &console, const RefreshConversion &job)
{
    // Looked up first because it is an input too: an output name that was given is checked against
    // it as well as against the lists.
    const std::string qqwry = FindFileName(fs, "qqwry.dat");
    if (!job.output.empty() && !usableOutput(fs, console, job.output, {job.countryList, job.operatorsList, qqwry}))
        return false;
    // Without an operators list, `ases` and `operators` stay empty and QQWry.dat is not read here.
    RefreshSources sources;
    if (!readList(fs, console, job.countryList, ListRole::Country, false, sources.countries))
        return false;
    if (!job.operatorsList.empty()) {
        if (!readList(fs, console, job.operatorsList, ListRole::Local, false, sources.ases))
            return false;
        std::string bytes;
        FileError fileError;
        if (!ReadWholeFile(fs, qqwry, bytes, fileError))
            return console.fail(fileError.reason);
        const Image image(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
        if (const LoadCheck check = FindOperatorNames(sources.ases, image, sources.operators);
            check != LoadCheck::kPassed)
            return console.fail(qqwry + " cannot be read: " + LoadCheckText(check));
    }
    sources.edition = job.edition.empty() ? baseName(job.countryList) : job.edition;
    BlankControlCharacters(sources.edition);
    // Captures `job` and `sources` by reference, so the callback is good only while this function
    // runs. It reports to the console it is handed, not to the outer one.
    const ListRewrite refresh = [&](std::string &list, Console &out) {
        out.out << "refreshing from " << job.countryList << "...\n";
        const RefreshSummary summary = RefreshQQWryList(list, sources);
        out.out << count(summary.refreshed, "range takes", "ranges take") << " the country of " << job.countryList
                << " (" << summary.leftChina << " of them leaving China) of " << summary.ranges << "\n";
        return true;
    };
    // An empty `job.output` is passed on as it is; no default name is chosen here.
    return convertDatToDb(fs, console, refresh, job.output);
}

// Walks `rows`, which keep the list's order, and not the joined ranges. A row holds the number of
// its text, so the code is looked up in `texts`.
bool convertListToRanges(FileSystem &fs, Console &console, const RangesConversion &job)
{
    // The name is used as given: unlike the other conversions, this one has no default output.
    if (!usableOutput(fs, console, job.output, {job.list}))
        return false;
    RangeList list;
    if (!readList(fs, console, job.list, ListRole::Code, job.ipv6, list))
        return false;
    std::string out;
    for (const ListRow &row : list.rows)
        out.append(AddressText(row.start))
            .append(",")
            .append(AddressText(row.end))
            .append(",")
            .append(list.texts[row.text])
            .append("\n");
    const std::vector<uint8_t> bytes(out.begin(), out.end());
    if (!writeOutput(fs, console, job.output, bytes))
        return false;
    console.out << job.output << ": " << count(list.rows.size(), "range", "ranges") << "\n";
    return true;
}

bool convertCsvToMyIp(FileSystem &fs, Console &console, const MyIpConversion &job)
{
    // The default name does not depend on what the CSV holds, so one check before reading serves
    // both a given and a default name.
    const std::string output = !job.output.empty() ? job.output : FindFileName(fs, "MyIP.dbf");
    if (!usableOutput(fs, console, output, {job.csv}))
        return false;
    console.out << "reading ranges " << job.csv << "...\n";
    std::string bytes;
    FileError fileError;
    if (!ReadWholeFile(fs, job.csv, bytes, fileError))
        return console.fail(fileError.reason);
    std::vector<MyIpRow> rows;
    MyIpSummary summary;
    std::string error;
    // False only when `rows` is empty at the end. Single bad lines are warned about inside and do
    // not stop the conversion.
    if (!ReadMyIpCsv(bytes, job.csv, rows, summary, console.err, error))
        return console.fail(error);
    if (summary.readAsGb18030)
        console.warn(job.csv + " is not UTF-8; its texts were taken as GB18030");
    if (summary.widenedToPrefix > 0)
        console.warn(count(summary.widenedToPrefix, "IPv6 range does", "IPv6 ranges do") +
                     " not fill whole /64s; the engine compares /64 prefixes, so such a row answers for "
                     "every /64 it touches");
    if (summary.cutTexts > 0)
        console.warn(count(summary.cutTexts, "text was", "texts were") + " cut to the 254 bytes of a field");

    // The date comes from the job and not from the clock, so the same CSV and date give the same
    // bytes.
    const std::vector<uint8_t> dbf = WriteMyIpDbf(rows, job.date);
    if (!writeOutput(fs, console, output, dbf))
        return false;
    console.out << output << ": " << count(rows.size(), "row", "rows") << "\n";
    return true;
}

}  // namespace tarnwell
