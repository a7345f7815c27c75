#include "arguments.h"

#include "windows_command_line.h"

namespace quillet {

// The system keeps the command line as wide text, the texts Quillet needs.
std::vector<tarnwell::WideString> WideArguments(int, char **)
{
    return tarnwell::WideCommandLine();
}

}  // namespace quillet
