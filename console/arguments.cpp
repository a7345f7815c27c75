#include "arguments.h"

#include "text_conversion.h"

namespace quillet {

// The system hands over bytes in the locale's character set.
std::vector<tarnwell::WideString> WideArguments(int argc, char **argv)
{
    std::vector<tarnwell::WideString> arguments;
    for (int i = 0; i < argc; ++i) {
        const char *argument = argv[i] ? argv[i] : "";
        arguments.push_back(tarnwell::NarrowToWide(tarnwell::CP_ACP, argument));
    }
    return arguments;
}

}  // namespace quillet
