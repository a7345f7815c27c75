/*
 * Finds and reads input files and replaces output files through the FileSystem interface, adding
 * the action and the user's path to each failure reason. StagedFiles holds every output in a
 * temporary beside its target, where read() can already see it, until commit() renames it into
 * place. Temporaries not renamed are removed by the destructor, so a run that stops early leaves
 * the targets alone.
 */
#include "converter_files.h"

#include <algorithm>
#include <cctype>

namespace tarnwell {
namespace {

// The characters are taken as unsigned because std::tolower is undefined for negative values other
// than EOF, which bytes above 127 become where char is signed.
bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b,
                              [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

FileError failure(std::string_view verb, const std::string &path, const std::string &reason, bool missing = false)
{
    return {missing, std::string(verb) + " " + path + ": " + reason};
}

}  // namespace

std::string FindFileName(FileSystem &fs, std::string_view name)
{
    std::vector<std::string> names;
    FileError ignored;
    // Without a listing the exact name is still worth trying; opening it then
    // reports whatever is wrong with the directory.
    if (!fs.listCurrentDirectory(names, ignored))
        return std::string(name);
    // Sorting serves the binary search and makes the choice independent of the listing's order:
    // asked for "qqwry.dat" with "QQWry.dat" and "QQWRY.DAT" present, the latter wins, as 'R'
    // sorts before 'r'.
    std::ranges::sort(names);
    if (std::ranges::binary_search(names, name))
        return std::string(name);
    // Only a regular file answers to another case: a directory "QQWRY.DAT"
    // must not hide the file "QQWry.dat" beside it.
    const auto match = std::ranges::find_if(names, [&](const std::string &n) {
        Entry entry;
        return sameIgnoringCase(n, name) && fs.inspect(n, true, entry, ignored) && entry.kind == EntryKind::Regular;
    });
    return match != names.end() ? *match : std::string(name);
}

namespace {

// Reads `path` whole, naming `shown` in what goes wrong: a staged file is read
// from its temporary, but the user knows it by its own name.
bool readWhole(FileSystem &fs, const std::string &path, const std::string &shown, std::string &bytes, FileError &error)
{
    FileError cause;
    const std::unique_ptr<InputFile> file = fs.openForReading(path, cause);
    if (!file) {
        error = failure("cannot open", shown, cause.reason, cause.missing);
        return false;
    }
    uint64_t size = 0;
    if (!file->size(size, cause)) {
        error = failure("cannot read", shown, cause.reason);
        return false;
    }
    if (size == kStreamSize) {
        bytes.clear();
        constexpr std::size_t kStep = std::size_t{1} << 16;
        // Without a known size, the text grows by 64 KiB a round and is cut back to what arrived.
        // `got` starts at 1 only to enter the loop; a read of 0 bytes ends it and leaves the exact
        // length.
        for (std::size_t got = 1; got != 0;) {
            const std::size_t done = bytes.size();
            bytes.resize(done + kStep);
            if (!file->read(bytes.data() + done, kStep, got, cause)) {
                error = failure("cannot read", shown, cause.reason);
                return false;
            }
            bytes.resize(done + got);
        }
        return true;
    }
    // Where size_t is narrower than 64 bits, the cast below would otherwise cut the size short.
    if (size > bytes.max_size()) {
        error = failure("cannot read", shown, "the file is too large");
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    // A read may return less than asked for. One that returns nothing before the expected size is
    // an error, since going on would loop forever and stopping would leave zero bytes at the end.
    while (done < bytes.size()) {
        std::size_t got = 0;
        if (!file->read(bytes.data() + done, bytes.size() - done, got, cause)) {
            error = failure("cannot read", shown, cause.reason);
            return false;
        }
        if (got == 0) {
            error = failure("cannot read", shown,
                            "the file ended after " + std::to_string(done) + " of " + std::to_string(size) + " bytes");
            return false;
        }
        done += got;
    }
    return true;
}

}  // namespace

bool ReadWholeFile(FileSystem &fs, const std::string &path, std::string &bytes, FileError &error)
{
    return readWhole(fs, path, path, bytes, error);
}

bool CheckOutputTarget(FileSystem &fs, const std::string &output, const std::vector<std::string> &inputs,
                       FileError &error)
{
    Entry target;
    FileError cause;
    // The output is inspected as a link itself, the inputs below through their links, so an input
    // that links to the output is still recognized.
    if (!fs.inspect(output, false, target, cause)) {
        error = failure("cannot write", output, cause.reason);
        return false;
    }
    if (target.kind == EntryKind::Link) {
        error = failure("will not write", output, "it is a symbolic link; name the file it points to");
        return false;
    }
    if (target.kind == EntryKind::Other) {
        error = failure("will not write", output, "it is not a regular file");
        return false;
    }
    if (target.kind == EntryKind::Absent)
        return true;
    // Device and node identify the file, so another spelling of the path or a hard link is caught
    // as well. Inputs that cannot be inspected are passed over here.
    for (const std::string &input : inputs) {
        Entry entry;
        if (!input.empty() && fs.inspect(input, true, entry, cause) && entry.kind == EntryKind::Regular &&
            entry.device == target.device && entry.node == target.node) {
            error = failure("will not write", output, "this run reads it" + (input == output ? "" : " as " + input));
            return false;
        }
    }
    return true;
}

StagedFiles::~StagedFiles()
{
    for (const Staged &staged : staged_)
        fs_.remove(staged.temporary);
}

void StagedFiles::discard(const std::string &path)
{
    const auto found = std::ranges::find(staged_, path, &Staged::path);
    if (found == staged_.end())
        return;
    fs_.remove(found->temporary);
    staged_.erase(found);
}

bool StagedFiles::read(const std::string &path, std::string &bytes, FileError &error)
{
    const auto found = std::ranges::find(staged_, path, &Staged::path);
    return readWhole(fs_, found == staged_.end() ? path : found->temporary, path, bytes, error);
}

bool StagedFiles::write(const std::string &path, std::string_view bytes, FileError &error)
{
    // Dropping an earlier version first keeps at most one entry per path, which read() and
    // discard() rely on. It is gone even if this write then fails.
    discard(path);
    std::string temporary;
    FileError cause;
    std::unique_ptr<OutputFile> file = fs_.createTemporaryBeside(path, temporary, cause);
    if (!file) {
        error = failure("cannot create a file beside", path, cause.reason);
        return false;
    }
    // Closing counts as part of the write, because buffered data may fail only then.
    const bool written = file->write(bytes.data(), bytes.size(), cause) && file->close(cause);
    // Released before the removal or the later rename, which some systems refuse for an open file.
    file.reset();
    if (!written) {
        fs_.remove(temporary);
        error = failure("cannot write", path, cause.reason);
        return false;
    }
    staged_.push_back({path, temporary});
    return true;
}

bool StagedFiles::commit(FileError &error)
{
    // Renames run from the last staged file to the first, and an entry leaves the list only once
    // renamed. With a, b and c staged and b failing, c is already replaced while a and b keep
    // their old contents.
    while (!staged_.empty()) {
        const Staged &last = staged_.back();
        FileError cause;
        if (!fs_.rename(last.temporary, last.path, cause)) {
            error = failure("cannot replace", last.path, cause.reason);
            return false;  // the destructor removes what is left
        }
        staged_.pop_back();
    }
    return true;
}

bool ReplaceFile(FileSystem &fs, const std::string &path, std::string_view bytes, FileError &error)
{
    StagedFiles staged(fs);
    return staged.write(path, bytes, error) && staged.commit(error);
}

}  // namespace tarnwell
