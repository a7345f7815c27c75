// The converter's only way to the disk. Everything the stages do with files
// goes through this interface, so that tests can make any step fail (a file
// that will not open, a short read, a full disk, a rename that is refused) and
// check that the converter says so and leaves good files alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarnwell {

// Why a call failed, in words fit for the user ("No such file or directory").
struct FileError {
    bool missing = false;  // the file does not exist, as opposed to any other failure
    std::string reason;
};

// The size of an input that is a stream (a pipe, as a shell's process
// substitution makes): it is read to its end, however long that is.
inline constexpr uint64_t kStreamSize = UINT64_MAX;

class InputFile {
public:
    virtual ~InputFile() = default;
    // The file's size, or kStreamSize.
    virtual bool size(uint64_t &bytes, FileError &error) = 0;
    // Reads up to `count` bytes; `got` is 0 at the end of the file.
    virtual bool read(char *buffer, std::size_t count, std::size_t &got, FileError &error) = 0;
};

class OutputFile {
public:
    virtual ~OutputFile() = default;
    virtual bool write(const char *data, std::size_t count, FileError &error) = 0;
    // Puts everything written on the disk and closes the file; a full disk may
    // only show here.
    virtual bool close(FileError &error) = 0;
};

// What lies under a name; with `followLinks` false, a symbolic link is
// reported as such rather than as what it points to.
enum class EntryKind { Absent, Regular, Link, Other };
struct Entry {
    EntryKind kind = EntryKind::Absent;
    uint64_t device = 0, node = 0;  // together, which file a regular one is
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual bool inspect(const std::string &path, bool followLinks, Entry &entry, FileError &error) = 0;
    // The names of the entries of the current directory.
    virtual bool listCurrentDirectory(std::vector<std::string> &names, FileError &error) = 0;
    // Opens a regular file or a stream; the open itself never waits for a
    // writer, and a stream nobody writes to reads as empty. Anything else
    // (a directory, a device) is refused.
    virtual std::unique_ptr<InputFile> openForReading(const std::string &path, FileError &error) = 0;
    // Creates a new file, unique to this process, in the directory of
    // `target`, and names it in `temporaryPath`.
    virtual std::unique_ptr<OutputFile> createTemporaryBeside(const std::string &target, std::string &temporaryPath,
                                                              FileError &error) = 0;
    // Replaces `to`, if it exists, in one step.
    virtual bool rename(const std::string &from, const std::string &to, FileError &error) = 0;
    virtual void remove(const std::string &path) = 0;
};

// The process's own files, through the POSIX calls, or on Windows through
// the system's wide calls.
std::unique_ptr<FileSystem> MakePosixFileSystem();
std::unique_ptr<FileSystem> MakeWindowsFileSystem();

}  // namespace tarnwell
