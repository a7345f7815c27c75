/*
 * Carries out the file-system interface with POSIX calls. PosixFileSystem looks up names and opens
 * descriptors, and hands each one to a PosixInputFile or PosixOutputFile, which owns it from then
 * on and closes it. New content goes through createTemporaryBeside(), write(), close() and then
 * rename(); close() has to come before the rename, because the sync happens there. A failed call
 * turns errno into a FileError before any other call can change it.
 */
#include "file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace tarnwell {
namespace {

FileError errorFromErrno()
{
    // Copied before anything else runs, since strerror and the string built from its text may
    // change errno.
    const int code = errno;
    return {code == ENOENT, std::strerror(code)};
}

class PosixInputFile : public InputFile {
public:
    explicit PosixInputFile(int fd) : fd_(fd) {}
    ~PosixInputFile() override { ::close(fd_); }

    bool size(uint64_t &bytes, FileError &error) override
    {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            error = errorFromErrno();
            return false;
        }
        // The st_size of a FIFO does not tell how much will still come through it, so a pipe
        // reports kStreamSize instead.
        bytes = S_ISFIFO(st.st_mode) ? kStreamSize : static_cast<uint64_t>(st.st_size);
        return true;
    }

    bool read(char *buffer, std::size_t count, std::size_t &got, FileError &error) override
    {
        // Only a read interrupted by a signal is repeated. A short read goes back to the caller as
        // it is, and 0 bytes at the end of the file counts as success.
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, count);
            if (n >= 0) {
                got = static_cast<std::size_t>(n);
                return true;
            }
            if (errno != EINTR) {
                error = errorFromErrno();
                return false;
            }
        }
    }

private:
    int fd_;
};

class PosixOutputFile : public OutputFile {
public:
    explicit PosixOutputFile(int fd) : fd_(fd) {}
    ~PosixOutputFile() override
    {
        // A file given up before close() is closed here without a sync; after close() the -1 keeps
        // this from closing a second time.
        if (fd_ >= 0)
            ::close(fd_);
    }

    bool write(const char *data, std::size_t count, FileError &error) override
    {
        // One call may take only part of the bytes: if 4 of 10 are written, data moves on by 4 and
        // the loop goes round again for the other 6.
        while (count > 0) {
            const ssize_t n = ::write(fd_, data, count);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                error = errorFromErrno();
                return false;
            }
            data += n;
            count -= static_cast<std::size_t>(n);
        }
        return true;
    }

    bool close(FileError &error) override
    {
        // Without the sync a crash after the rename could leave the new name
        // on an empty file, which is exactly what the rename is there to avoid.
        const bool synced = ::fsync(fd_) == 0;
        // Taken before the close below, which may overwrite errno. When both calls fail, the
        // sync's reason is the one reported.
        if (!synced)
            error = errorFromErrno();
        const bool closed = ::close(fd_) == 0;
        if (synced && !closed)
            error = errorFromErrno();
        // Given up even after a failed close, since the number may soon belong to another open
        // file that the destructor must not close.
        fd_ = -1;
        return synced && closed;
    }

private:
    int fd_;
};

class PosixFileSystem : public FileSystem {
public:
    bool listCurrentDirectory(std::vector<std::string> &names, FileError &error) override
    {
        DIR *dir = ::opendir(".");
        if (!dir) {
            error = errorFromErrno();
            return false;
        }
        names.clear();
        while (const dirent *entry = ::readdir(dir))
            names.emplace_back(entry->d_name);
        ::closedir(dir);
        return true;
    }

    bool inspect(const std::string &path, bool followLinks, Entry &entry, FileError &error) override
    {
        struct stat st {};
        // For a link whose target is gone, stat fails with ENOENT and the answer is Absent, while
        // lstat still finds the link itself.
        if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
            if (errno != ENOENT) {
                error = errorFromErrno();
                return false;
            }
            // A missing name is an answer rather than a failure: the entry is reset to Absent and
            // the call succeeds.
            entry = {};
            return true;
        }
        const EntryKind kind = S_ISREG(st.st_mode)   ? EntryKind::Regular
                               : S_ISLNK(st.st_mode) ? EntryKind::Link
                                                     : EntryKind::Other;
        entry = {kind, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
        return true;
    }

    std::unique_ptr<InputFile> openForReading(const std::string &path, FileError &error) override
    {
        // Without O_NONBLOCK, opening a FIFO waits until someone opens it for
        // writing, which may be never; once open, reads may wait again.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            error = errorFromErrno();
            return nullptr;
        }
        struct stat st {};
        const int flags = ::fcntl(fd, F_GETFL);
        // The checks use the open descriptor, not the path, so they describe the very file that
        // will be read. O_NONBLOCK is cleared again because a read from a pipe that is still empty
        // would otherwise fail with EAGAIN, which PosixInputFile::read() reports as an error.
        if (::fstat(fd, &st) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            error = errorFromErrno();
            ::close(fd);
            return nullptr;
        }
        if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
            error = {false, S_ISDIR(st.st_mode) ? "Is a directory" : "not a regular file or a pipe"};
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<PosixInputFile>(fd);
    }

    std::unique_ptr<OutputFile> createTemporaryBeside(const std::string &target, std::string &temporaryPath,
                                                      FileError &error) override
    {
        // The process id keeps two converters in one directory apart; the
        // mode lets the umask decide, as for any other file the user creates.
        temporaryPath = target + "." + std::to_string(::getpid()) + ".tmp";
        // O_EXCL makes the open fail if the name is already there, even as a link, so nothing
        // existing is written over. With a umask of 022 the mode 0666 becomes 0644.
        const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            error = errorFromErrno();
            return nullptr;
        }
        return std::make_unique<PosixOutputFile>(fd);
    }

    bool rename(const std::string &from, const std::string &to, FileError &error) override
    {
        // Both names lie in one directory when `from` comes from createTemporaryBeside(), which
        // matters because rename cannot move a file between file systems.
        if (::rename(from.c_str(), to.c_str()) != 0) {
            error = errorFromErrno();
            return false;
        }
        return true;
    }

    // The result of unlink is dropped, so a caller does not learn whether the file was removed.
    void remove(const std::string &path) override { ::unlink(path.c_str()); }
};

}  // namespace

std::unique_ptr<FileSystem> MakePosixFileSystem()
{
    return std::make_unique<PosixFileSystem>();
}

}  // namespace tarnwell
