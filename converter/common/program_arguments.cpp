#include "program_arguments.h"

#include "codepage.h"
#include "wide_text.h"

#include <fcntl.h>
#include <unistd.h>
#include <clocale>

namespace tarnwell {

// Names on this system are bytes; they go to the seam as they came.
std::vector<std::string> ProgramArguments(int argc, char **argv)
{
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool TextArgumentToUtf8(const std::string &argument, std::string &utf8)
{
    // The user's locale only for this: the rest of the run reads its bytes
    // the same whatever the environment says.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "");
    const int units = multiByteToWide(CP_ACP, argument.c_str(), -1, nullptr, 0);
    WideString wide(units > 0 ? static_cast<std::size_t>(units) : 1, 0);
    multiByteToWide(CP_ACP, argument.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    // Invalid bytes came back as U+FFFD; the way back then differs.
    const int back = wideToMultiByte(CP_ACP, wide.c_str(), -1, nullptr, 0);
    std::string again(back > 0 ? static_cast<std::size_t>(back) : 1, '\0');
    wideToMultiByte(CP_ACP, wide.c_str(), -1, again.data(), static_cast<int>(again.size()));
    std::setlocale(LC_CTYPE, previous.c_str());
    again.resize(again.find('\0'));
    if (again != argument)
        return false;
    const int bytes = wideToMultiByte(CP_UTF8, wide.c_str(), -1, nullptr, 0);
    utf8.assign(bytes > 0 ? static_cast<std::size_t>(bytes) : 1, '\0');
    wideToMultiByte(CP_UTF8, wide.c_str(), -1, utf8.data(), static_cast<int>(utf8.size()));
    utf8.resize(utf8.find('\0'));
    return true;
}

void HoldStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1)
            continue;
        // open() takes the lowest free descriptor, which is this one.
        const int held = ::open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd)
            ::close(held);
    }
}

}  // namespace tarnwell
