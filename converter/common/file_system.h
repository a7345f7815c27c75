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

class InputFile {
public:
    virtual ~InputFile() = default;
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

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // The names of the entries of the current directory.
    virtual bool listCurrentDirectory(std::vector<std::string> &names, FileError &error) = 0;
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
