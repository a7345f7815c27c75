/*
 * Turns a QQWry.dat image into an IPDB database in steps that hand their results on through files
 * held by one StagedFiles object. convertDatToDb creates that object and fixes the order: dump to
 * text, re-encode, optional rewrite, build, commit. The re-encoding and the rewrite read the range
 * list and stage it again under the same name, so its content depends on which step ran last. A
 * failing step prints its message through the Console and returns false, which callers only pass
 * on.
 */
#include "stages.h"

#include "converter_files.h"
#include "ipdb_writer.h"
#include "qqwry_dump.h"
#include "utf8_reencoding.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace tarnwell {
namespace {

constexpr const char *kDatFile = "qqwry.dat";
constexpr const char *kTxtFile = "out-qqwry.txt";
constexpr const char *kVersionFile = "verqqwry.txt";
constexpr const char *kDbFile = "qqwry.db";
constexpr uint64_t kProgressEvery = 10000;

// The next line of `rest` as a C library reads a text file on the system the
// list was made for: its CR LF end becomes a single line feed.
std::string_view nextTextLine(std::string_view &rest, std::string &line)
{
    const std::size_t lineFeed = rest.find('\n');
    std::string_view raw = rest.substr(0, lineFeed);
    rest.remove_prefix(lineFeed == std::string_view::npos ? rest.size() : lineFeed + 1);
    // A CR goes only together with the line feed behind it: "a\r\nb\r" yields "a\n" and then
    // "b\r".
    if (lineFeed != std::string_view::npos && raw.ends_with('\r'))
        raw.remove_suffix(1);
    line.assign(raw);
    if (lineFeed != std::string_view::npos)
        line.push_back('\n');
    // The result views `line`, not `rest`, so it holds only until the next call with the same
    // buffer.
    return line;
}

std::string textModeContent(std::string_view bytes)
{
    std::string text;
    std::string line;
    // Each call removes at least a line feed or all that is left, so the loop ends.
    while (!bytes.empty())
        text += nextTextLine(bytes, line);
    return text;
}

void printProgress(Console &console, uint64_t position, uint64_t lines)
{
    // The longest text takes 59 characters: 23 fixed ones, 16 hexadecimal digits and a
    // 20-character count.
    char progress[80];
    std::snprintf(progress, sizeof progress, "writing off %08" PRIX64 " , rec %" PRId64 "...\n", position,
                  static_cast<int64_t>(lines));
    console.out << progress;
}

}  // namespace

bool convertDatToTxt(StagedFiles &files, Console &console)
{
    FileSystem &fs = files.fileSystem();
    console.out << "opening file qqwry.dat...\n";
    const std::string datName = FindFileName(fs, kDatFile);
    std::string image;
    FileError error;
    if (!files.read(datName, image, error))
        return console.fail(error.reason);

    std::string text;
    DumpSummary summary;
    const Image bytes(reinterpret_cast<const uint8_t *>(image.data()), image.size());
    // A refused image returns before anything is staged; unreadable records and cleaned texts
    // further down only warn.
    if (const LoadCheck check = DumpQQWry(bytes, text, summary); check != LoadCheck::kPassed)
        return console.fail(datName + " is not a QQWry.dat file: " + LoadCheckText(check));
    image = {};
    if (summary.unreadable > 0)
        console.warn(datName + ": " + std::to_string(summary.unreadable) + " of " + std::to_string(summary.entries) +
                     " ranges answer empty texts, their records lying outside the file or their redirects "
                     "looping (the first is range " +
                     std::to_string(summary.firstUnreadable) + ", counted from 0)");
    if (summary.cleanedTexts > 0)
        console.warn(datName + ": " + std::to_string(summary.cleanedTexts) +
                     " texts held a TAB, CR or LF, written as a blank");

    if (!files.write(FindFileName(fs, kTxtFile), text, error))
        return console.fail(error.reason);
    return true;
}

// Must run exactly once on a fresh dump: a second pass would read the UTF-8 it wrote as GB18030.
bool convertAnsiToUtf8(StagedFiles &files, Console &console)
{
    console.out << "converting from ANSI to UTF8...\n";
    const std::string txtName = FindFileName(files.fileSystem(), kTxtFile);
    std::string bytes;
    FileError error;
    if (!files.read(txtName, bytes, error))
        return console.fail(error.reason);
    const std::string utf8 = ReencodeGb18030ToUtf8(bytes);
    bytes = {};
    if (!files.write(txtName, utf8, error))
        return console.fail(error.reason);
    return true;
}

bool convertTxtToDb(StagedFiles &files, Console &console, const std::string &output)
{
    FileSystem &fs = files.fileSystem();
    FileError error;
    const std::string versionName = FindFileName(fs, kVersionFile);
    std::string version;
    if (!files.read(versionName, version, error)) {
        // Only a missing version file is tolerated; one that exists but cannot be read ends the
        // stage.
        if (!error.missing)
            return console.fail(error.reason);
        // The engine never reads the version text; a list without one still
        // makes a complete database.
        console.warn(versionName + " not found; " + kDbFile + " gets an empty version text");
    }
    version = textModeContent(version);

    const std::string txtName = FindFileName(fs, kTxtFile);
    std::string list;
    if (!files.read(txtName, list, error))
        return console.fail(error.reason);
    console.out << "converting txt file " << kTxtFile << " to db...\n";

    IpdbWriter writer(version, txtName, console.err);
    std::string_view rest = list;
    std::string line;
    nextTextLine(rest, line);  // the column header, whatever it holds
    for (uint64_t lineNumber = 2; !rest.empty(); ++lineNumber) {
        const uint64_t linesBefore = writer.lineCount();
        if (!writer.addLine(nextTextLine(rest, line), lineNumber))
            return console.fail("cannot convert " + txtName + " to " + kDbFile + ": " + writer.error());
        // The count is compared with its earlier value because a line may leave it unchanged;
        // without that, such a line after the 10000th would print the same progress again.
        if (writer.lineCount() != linesBefore && writer.lineCount() % kProgressEvery == 0)
            printProgress(console, writer.writePosition(), writer.lineCount());
    }
    console.out << "writing db...\n";

    const std::vector<uint8_t> db = writer.finish();
    const std::string_view dbBytes(reinterpret_cast<const char *>(db.data()), db.size());
    // A given `output` is used as it stands; only the default name goes through FindFileName.
    if (!files.write(output.empty() ? FindFileName(fs, kDbFile) : output, dbBytes, error))
        return console.fail(error.reason);
    return true;
}

bool convertDatToDb(FileSystem &fs, Console &console, const ListRewrite &rewrite, const std::string &output)
{
    StagedFiles files(fs);
    FileError error;
    // Without a rewrite this succeeds and leaves the staged list alone. If `rewrite` returns
    // false, nothing is written and no second message follows.
    const auto rewritten = [&] {
        if (!rewrite)
            return true;
        const std::string txtName = FindFileName(fs, kTxtFile);
        std::string list;
        if (!files.read(txtName, list, error))
            return console.fail(error.reason);
        return rewrite(list, console) && (files.write(txtName, list, error) || console.fail(error.reason));
    };
    // The && chain stops at the first false, so commit is reached only after every step succeeded.
    // fail() returns false, which makes a failed commit the result.
    const bool converted = convertDatToTxt(files, console) && convertAnsiToUtf8(files, console) && rewritten() &&
                           convertTxtToDb(files, console, output) &&
                           (files.commit(error) || console.fail(error.reason));
    console.out.flush();
    return converted;
}

}  // namespace tarnwell
