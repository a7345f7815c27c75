#include "console_output.h"

#include "output_status.h"
#include "text_conversion.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace quillet {

// A console takes the wide text as it is, whatever its code page. A file or
// a pipe gets UTF-8, which holds every text the databases give (the ANSI code
// page of most systems holds no Chinese), in the runtime's text mode: CR LF
// line ends, as Windows tools write them.
void print(tarnwell::WideStringView text)
{
    if (text.empty())
        return;
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(out, &mode)) {
        DWORD written = 0;
        if (!WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
            written != text.size())
            NoteFailedWrite(EIO);
        return;
    }
    const std::string narrow = tarnwell::WideToNarrow(CP_UTF8, text);
    errno = 0;
    if (std::fwrite(narrow.data(), 1, narrow.size(), stdout) != narrow.size())
        NoteFailedWrite(errno);
}

}  // namespace quillet
