#include "windows_command_line.h"

#include "codepage.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// shellapi.h needs what windows.h declares.
#include <shellapi.h>

namespace tarnwell {

std::vector<std::wstring> WideCommandLine()
{
    std::vector<std::wstring> arguments;
    int count = 0;
    if (LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        arguments.assign(wide, wide + count);
        LocalFree(wide);
    }
    return arguments;
}

std::vector<std::string> Utf8CommandLine()
{
    std::vector<std::string> arguments;
    for (const std::wstring &wide : WideCommandLine()) {
        const int needed = wideToMultiByte(CP_UTF8, wide.c_str(), -1, nullptr, 0);
        std::string narrow(needed > 0 ? static_cast<std::size_t>(needed) : 1, '\0');
        wideToMultiByte(CP_UTF8, wide.c_str(), -1, narrow.data(), static_cast<int>(narrow.size()));
        narrow.resize(narrow.find('\0'));
        arguments.push_back(std::move(narrow));
    }
    return arguments;
}

}  // namespace tarnwell
