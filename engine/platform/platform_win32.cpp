// The platform layer on Windows: the system's own module, path and file calls.
#include "platform.h"

#include "whole_file.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shlwapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <memory>

namespace tarnwell {
namespace {

bool stampOf(FILE *file, FileStamp &stamp)
{
    BY_HANDLE_FILE_INFORMATION info;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info))
        return false;
    const auto join = [](DWORD high, DWORD low) { return uint64_t{high} << 32 | low; };
    stamp = {join(info.nFileSizeHigh, info.nFileSizeLow),
             join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime),
             join(info.ftCreationTime.dwHighDateTime, info.ftCreationTime.dwLowDateTime)};
    return true;
}

}  // namespace

bool GetModuleDirectory(const void *module, tw_wchar_t (&directory)[kMaxPath])
{
    // The handle DllMain was given, or null for the executable.
    const HMODULE handle = static_cast<HMODULE>(const_cast<void *>(module));
    const DWORD length = GetModuleFileNameW(handle, directory, kMaxPath);
    // A name that filled the whole buffer was cut short: its directory is unknown.
    if (length == 0 || length >= static_cast<DWORD>(kMaxPath))
        return false;
    PathRemoveFileSpecW(directory);
    return true;
}

bool PathCombineW(tw_wchar_t (&out)[kMaxPath], const tw_wchar_t *directory, const tw_wchar_t *name)
{
    // The system refuses a result longer than its 260 units; it ignores case
    // in file names itself.
    return ::PathCombineW(out, directory, name) != nullptr;
}

FileRead ReadWholeFile(const tw_wchar_t *path, std::size_t padding, ImageBytes &content)
{
    // Read only when it is a file on a disk: a pipe or a device under a
    // database's name would hold the reload until someone writes to it. The
    // sharing is that of _wfopen.
    const HANDLE handle = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return FileRead::kFailed;
    const int fd = GetFileType(handle) == FILE_TYPE_DISK
                       ? _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY)
                       : -1;
    if (fd < 0) {
        CloseHandle(handle);
        return FileRead::kFailed;
    }
    // From here the descriptor owns the handle, and the stream the descriptor.
    std::unique_ptr<FILE, int (*)(FILE *)> file(_fdopen(fd, "rb"), std::fclose);
    if (!file) {
        _close(fd);
        return FileRead::kFailed;
    }
    return ReadWholeOpenFile(file.get(), padding, stampOf, content);
}

}  // namespace tarnwell
