#include "console_output.h"

#include "codepage.h"
#include "output_status.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace quillet {

// Wide text reaches the console in the locale's character set; characters
// that set lacks come out as '?'.
void print(tarnwell::WideStringView text)
{
    const tarnwell::WideString owned(text);
    const int needed = tarnwell::wideToMultiByte(tarnwell::CP_ACP, owned.c_str(), -1, nullptr, 0);
    if (needed <= 1)
        return;
    std::string narrow(needed, '\0');
    tarnwell::wideToMultiByte(tarnwell::CP_ACP, owned.c_str(), -1, narrow.data(), needed);
    errno = 0;
    if (std::fwrite(narrow.data(), 1, needed - 1, stdout) != static_cast<std::size_t>(needed - 1))
        NoteFailedWrite(errno);
}

}  // namespace quillet
