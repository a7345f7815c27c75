#include "console_output.h"

#include "output_status.h"
#include "text_conversion.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace quillet {

// Wide text reaches the console in the locale's character set; characters
// that set lacks come out as '?'.
void print(tarnwell::WideStringView text)
{
    const std::string narrow = tarnwell::WideToNarrow(tarnwell::CP_ACP, text);
    if (narrow.empty())
        return;
    errno = 0;
    if (std::fwrite(narrow.data(), 1, narrow.size(), stdout) != narrow.size())
        NoteFailedWrite(errno);
}

}  // namespace quillet
