#include "program_arguments.h"

#include "codepage.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// shellapi.h needs what windows.h declares.
#include <shellapi.h>

namespace tarnwell {

// The system keeps the command line as wide text; the narrow argv has already
// lost what the ANSI code page cannot hold.
std::vector<std::string> ProgramArguments(int, char **)
{
    std::vector<std::string> arguments;
    int count = 0;
    if (LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) {
            const int needed = wideToMultiByte(CP_UTF8, wide[i], -1, nullptr, 0);
            std::string narrow(needed > 0 ? static_cast<std::size_t>(needed) : 1, '\0');
            wideToMultiByte(CP_UTF8, wide[i], -1, narrow.data(), static_cast<int>(narrow.size()));
            narrow.resize(narrow.find('\0'));
            arguments.push_back(std::move(narrow));
        }
        LocalFree(wide);
    }
    return arguments;
}

// The wide command line came over as UTF-8 already.
bool TextArgumentToUtf8(const std::string &argument, std::string &utf8)
{
    utf8 = argument;
    return true;
}

// A program started without standard handles has none to lose to a file:
// the system gives a new file a handle of its own.
void HoldStandardStreams() {}

}  // namespace tarnwell
