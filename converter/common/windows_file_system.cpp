// The converter's files on Windows, through the system's wide calls. Paths
// cross the seam as UTF-8 and become UTF-16 here, so any name works whatever
// the ANSI code page.
#include "file_system.h"

#include "codepage.h"
#include "wide_text.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <climits>
#include <string>

namespace tarnwell {
namespace {

FileError errorFromLastError()
{
    // Read first, because the calls below may replace the thread's last error. For the same reason
    // callers build the error before they close a handle.
    const DWORD code = GetLastError();
    char *text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char *>(&text), 0, nullptr);
    // Without a system text for the code, the number itself becomes the reason. `text` is then
    // still null, which LocalFree accepts.
    std::string reason = length ? std::string(text, length) : "error " + std::to_string(code);
    LocalFree(text);
    // System messages end in a line break, which would split the message shown to the user.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    // Two codes mean missing: the file is not in its directory, or a directory on the way to it
    // does not exist. POSIX reports ENOENT for both.
    return {code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND, reason};
}

WideString widePath(const std::string &path)
{
    // The first call has no buffer and only asks for the length, which with -1 includes the
    // closing zero: "a.db" needs 5 units. The second call fills the buffer, and the resize then
    // cuts it back to 4. At least one zero unit is kept, so the search for the end always finds
    // one.
    const int needed = multiByteToWide(CP_UTF8, path.c_str(), -1, nullptr, 0);
    WideString wide(needed > 0 ? needed : 1, 0);
    multiByteToWide(CP_UTF8, path.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    wide.resize(std::char_traits<tw_wchar_t>::length(wide.c_str()));
    return wide;
}

// The way back from widePath(), with the same two calls, so that a name from the directory listing
// can be handed to the other methods as it is.
std::string utf8Name(const wchar_t *name)
{
    const int needed = wideToMultiByte(CP_UTF8, name, -1, nullptr, 0);
    std::string narrow(needed > 0 ? needed : 1, '\0');
    wideToMultiByte(CP_UTF8, name, -1, narrow.data(), static_cast<int>(narrow.size()));
    narrow.resize(std::char_traits<char>::length(narrow.c_str()));
    return narrow;
}

// One transfer is limited to what a DWORD counts.
DWORD chunk(std::size_t count)
{
    // The cap is 1 GiB. A write of 3 GiB goes out in three rounds of the loop in write(), while a
    // read simply returns fewer bytes than were asked for.
    return static_cast<DWORD>(count < (1u << 30) ? count : (1u << 30));
}

class WindowsInputFile : public InputFile {
public:
    explicit WindowsInputFile(HANDLE file) : file_(file) {}
    ~WindowsInputFile() override { CloseHandle(file_); }

    bool size(uint64_t &bytes, FileError &error) override
    {
        LARGE_INTEGER size;
        // Pipes are sorted out first, because GetFileSizeEx is not meant for handles that cannot
        // seek.
        if (GetFileType(file_) == FILE_TYPE_PIPE) {
            bytes = kStreamSize;
            return true;
        }
        if (!GetFileSizeEx(file_, &size)) {
            error = errorFromLastError();
            return false;
        }
        bytes = static_cast<uint64_t>(size.QuadPart);
        return true;
    }

    bool read(char *buffer, std::size_t count, std::size_t &got, FileError &error) override
    {
        DWORD n = 0;
        // Reads once, without a loop, so `got` may be less than `count`. At the end of a disk file
        // the call succeeds with n at 0.
        if (!ReadFile(file_, buffer, chunk(count), &n, nullptr)) {
            error = errorFromLastError();
            return false;
        }
        got = n;
        return true;
    }

private:
    HANDLE file_;
};

class WindowsOutputFile : public OutputFile {
public:
    explicit WindowsOutputFile(HANDLE file) : file_(file) {}
    ~WindowsOutputFile() override
    {
        // close() leaves this value behind, so the handle is closed once, whether or not close()
        // was called.
        if (file_ != INVALID_HANDLE_VALUE)
            CloseHandle(file_);
    }

    bool write(const char *data, std::size_t count, FileError &error) override
    {
        while (count > 0) {
            DWORD n = 0;
            if (!WriteFile(file_, data, chunk(count), &n, nullptr)) {
                error = errorFromLastError();
                return false;
            }
            // Moves past what was really written, which may be less than the chunk asked for.
            data += n;
            count -= n;
        }
        return true;
    }

    bool close(FileError &error) override
    {
        // As on any system: the content must be on the disk before the
        // rename makes it the file of that name.
        const bool flushed = FlushFileBuffers(file_);
        // Built before CloseHandle can change the last error; a failed flush keeps its reason even
        // if the close fails too.
        if (!flushed)
            error = errorFromLastError();
        const bool closed = CloseHandle(file_);
        if (flushed && !closed)
            error = errorFromLastError();
        file_ = INVALID_HANDLE_VALUE;
        return flushed && closed;
    }

private:
    HANDLE file_;
};

class WindowsFileSystem : public FileSystem {
public:
    bool listCurrentDirectory(std::vector<std::string> &names, FileError &error) override
    {
        WIN32_FIND_DATAW entry;
        const HANDLE find = FindFirstFileW(L"*", &entry);
        if (find == INVALID_HANDLE_VALUE) {
            error = errorFromLastError();
            return false;
        }
        names.clear();
        // FindFirstFileW has already delivered the first entry, so its name is stored before the
        // next one is asked for.
        do
            names.push_back(utf8Name(entry.cFileName));
        while (FindNextFileW(find, &entry));
        FindClose(find);
        return true;
    }

    bool inspect(const std::string &path, bool followLinks, Entry &entry, FileError &error) override
    {
        const WideString wide = widePath(path);
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            // Kept in a local so that a missing name, which is a successful answer of Absent,
            // leaves the caller's `error` untouched.
            const FileError cause = errorFromLastError();
            if (!cause.missing) {
                error = cause;
                return false;
            }
            entry = {};
            return true;
        }
        // The attributes belong to the name itself, not to what a link leads to. Any reparse point
        // counts as a link here, not only a symbolic one.
        if (!followLinks && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            entry = {EntryKind::Link};
            return true;
        }
        // Answered before the open below, since CreateFileW opens a directory only with a special
        // flag that is not given there.
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            entry = {EntryKind::Other};
            return true;
        }
        // Devices such as NUL have attributes too; only the handle tells them.
        const HANDLE file = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // The handle was asked for with no access rights and with full sharing, so it can be had
        // even while another program is using the file.
        if (file == INVALID_HANDLE_VALUE) {
            error = errorFromLastError();
            return false;
        }
        BY_HANDLE_FILE_INFORMATION info;
        // The order matters: `info` is filled only for a disk file, and it is read below only when
        // both calls succeeded.
        const bool disk = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info);
        CloseHandle(file);
        // The high half is widened before the shift, as shifting a 32-bit value by 32 is
        // undefined. A high half of 1 and a low half of 2 give 0x100000002.
        entry = disk ? Entry{EntryKind::Regular, info.dwVolumeSerialNumber,
                             (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow}
                     : Entry{EntryKind::Other};
        return true;
    }

    std::unique_ptr<InputFile> openForReading(const std::string &path, FileError &error) override
    {
        // Others may read the file at the same time, but not write, delete or replace it while
        // this handle is open. The reader of a file must therefore be gone before rename() puts a
        // new one in its place.
        const HANDLE file = CreateFileW(widePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            error = errorFromLastError();
            return nullptr;
        }
        const DWORD type = GetFileType(file);
        if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) {
            CloseHandle(file);
            error = {false, "not a regular file or a pipe"};
            return nullptr;
        }
        return std::make_unique<WindowsInputFile>(file);
    }

    std::unique_ptr<OutputFile> createTemporaryBeside(const std::string &target, std::string &temporaryPath,
                                                      FileError &error) override
    {
        // The process id keeps two converters in one directory apart.
        temporaryPath = target + "." + std::to_string(GetCurrentProcessId()) + ".tmp";
        // CREATE_NEW refuses a name that already exists. The share mode of 0 keeps everyone else
        // out, this process included, so the file has to be closed before it can be read back or
        // renamed.
        const HANDLE file = CreateFileW(widePath(temporaryPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            error = errorFromLastError();
            return nullptr;
        }
        return std::make_unique<WindowsOutputFile>(file);
    }

    // Copying is not allowed by the flags, so a move to another volume fails instead of turning
    // into a copy that could stop halfway. Write-through makes the call return only once the move
    // has reached the disk.
    bool rename(const std::string &from, const std::string &to, FileError &error) override
    {
        // The runtime's rename refuses an existing target; this replaces it.
        if (!MoveFileExW(widePath(from).c_str(), widePath(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            error = errorFromLastError();
            return false;
        }
        return true;
    }

    // As with unlink on POSIX, the result is dropped and a failed deletion goes unreported.
    void remove(const std::string &path) override { DeleteFileW(widePath(path).c_str()); }
};

}  // namespace

std::unique_ptr<FileSystem> MakeWindowsFileSystem()
{
    return std::make_unique<WindowsFileSystem>();
}

}  // namespace tarnwell
