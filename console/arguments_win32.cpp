#include "arguments.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

namespace quillet {

// The system keeps the command line as wide text; the narrow argv has already
// lost what the ANSI code page cannot hold.
std::vector<tarnwell::WideString> WideArguments(int, char **)
{
    std::vector<tarnwell::WideString> arguments;
    int count = 0;
    if (LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i)
            arguments.emplace_back(wide[i]);
        LocalFree(wide);
    }
    return arguments;
}

}  // namespace quillet
