// Whole-file reads and safe replacement of the converter's files, on top of
// the FileSystem seam. Failures come back as a message for the user that
// names the file.
#pragma once

#include "file_system.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnwell {

// The name under which `name` lies in the current directory. The converter's
// files were named on a system that ignores case, so "QQWry.dat" must be found
// as "qqwry.dat" and a new "qqwry.db" must replace an old "QQWry.db" rather
// than sit beside it. An exact match wins; without any match, `name` itself.
std::string FindFileName(FileSystem &fs, std::string_view name);

// Reads the whole file; a file shorter than its size promised is a failure.
// `error.missing` tells a file that is not there from one that cannot be read.
bool ReadWholeFile(FileSystem &fs, const std::string &path, std::string &bytes, FileError &error);

// Whether a run may write `output`: only a regular file is replaced, never a
// link, a device, a FIFO or a directory, and never one of the run's own
// `inputs`, which it would overwrite with what it read from it.
bool CheckOutputTarget(FileSystem &fs, const std::string &output, const std::vector<std::string> &inputs,
                       FileError &error);

// The files a run writes, held back until the whole run has done its work.
// Each is written to a new file beside its name, a later step of the run
// reads it from there, and commit() renames them all into place; a run that
// fails before then leaves every earlier file as it was, and nothing behind.
class StagedFiles {
public:
    explicit StagedFiles(FileSystem &fs) : fs_(fs) {}
    ~StagedFiles();
    StagedFiles(const StagedFiles &) = delete;
    StagedFiles &operator=(const StagedFiles &) = delete;

    FileSystem &fileSystem() { return fs_; }

    // What this run wrote under `path`, or else the file on the disk.
    bool read(const std::string &path, std::string &bytes, FileError &error);
    // Puts every byte on the disk beside `path`; `path` itself is untouched.
    bool write(const std::string &path, std::string_view bytes, FileError &error);
    // Renames the last written first: the likeliest refusal, a database that
    // a running program holds open, then leaves every file as it was. A
    // refusal later on leaves the files renamed before it in place.
    bool commit(FileError &error);

private:
    struct Staged {
        std::string path, temporary;
    };
    void discard(const std::string &path);

    FileSystem &fs_;
    std::vector<Staged> staged_;
};

// One file written as a run of its own: `path` holds either its old content
// or the whole new one, never a part of it.
bool ReplaceFile(FileSystem &fs, const std::string &path, std::string_view bytes, FileError &error);

}  // namespace tarnwell
