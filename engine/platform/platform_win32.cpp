// The platform layer on Windows: the system's own module, path and file calls.
#include "platform.h"

#include "whole_file.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shlwapi.h>

#include <cstdio>
#include <memory>

namespace tarnwell {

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

bool ReadWholeFile(const tw_wchar_t *path, std::size_t padding, ImageBytes &content)
{
    std::unique_ptr<FILE, int (*)(FILE *)> file(_wfopen(path, L"rb"), std::fclose);
    return file && ReadWholeOpenFile(file.get(), padding, content);
}

}  // namespace tarnwell
