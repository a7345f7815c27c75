#include "windows_command_line.h"

#include "text_conversion.h"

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
    for (const std::wstring &wide : WideCommandLine())
        arguments.push_back(WideToNarrow(CP_UTF8, wide));
    return arguments;
}

}  // namespace tarnwell
