#include "program_arguments.h"

#include "windows_command_line.h"

namespace tarnwell {

// The system keeps the command line as wide text; the narrow argv has already
// lost what the ANSI code page cannot hold.
std::vector<std::string> ProgramArguments(int, char **)
{
    std::vector<std::string> arguments = Utf8CommandLine();
    if (!arguments.empty())
        arguments.erase(arguments.begin());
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
