#include "console_output.h"

#include "codepage.h"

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
    std::fwrite(narrow.data(), 1, needed - 1, stdout);
}

}  // namespace quillet
