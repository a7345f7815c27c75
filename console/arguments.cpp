#include "arguments.h"

#include "codepage.h"

namespace quillet {

// The system hands over bytes in the locale's character set.
std::vector<tarnwell::WideString> WideArguments(int argc, char **argv)
{
    std::vector<tarnwell::WideString> arguments;
    for (int i = 0; i < argc; ++i) {
        const char *argument = argv[i] ? argv[i] : "";
        const int needed = tarnwell::multiByteToWide(tarnwell::CP_ACP, argument, -1, nullptr, 0);
        tarnwell::WideString wide(needed > 0 ? needed : 1, 0);
        tarnwell::multiByteToWide(tarnwell::CP_ACP, argument, -1, wide.data(), static_cast<int>(wide.size()));
        wide.resize(std::char_traits<tw_wchar_t>::length(wide.c_str()));
        arguments.push_back(std::move(wide));
    }
    return arguments;
}

}  // namespace quillet
