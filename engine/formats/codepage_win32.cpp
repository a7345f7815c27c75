#include "codepage_system.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <climits>
#include <string>

namespace tarnwell::codec {

Target systemCharset()
{
    return {Charset::System, nullptr};
}

// Code page 0 on Windows: the ANSI code page, through the system's own calls.
// Its code pages keep no shift state, so one character converts on its own,
// which keeps a cut result on a character boundary.

bool systemToWide(const char *, const char *src, std::size_t n, WideOutput &out)
{
    if (n == 0)
        return true;
    if (n > INT_MAX)
        return false;
    const int length = static_cast<int>(n);
    const int units = MultiByteToWideChar(CP_ACP, 0, src, length, nullptr, 0);
    if (units <= 0)
        return false;
    // Address texts and paths fit on the stack: a lookup allocates nothing.
    tw_wchar_t onStack[512];
    std::wstring onHeap;
    tw_wchar_t *wide = onStack;
    if (units > static_cast<int>(std::size(onStack))) {
        onHeap.resize(static_cast<std::size_t>(units));
        wide = onHeap.data();
    }
    MultiByteToWideChar(CP_ACP, 0, src, length, wide, units);
    const std::size_t total = static_cast<std::size_t>(units);
    for (std::size_t i = 0; i < total && !out.full();) {
        const std::size_t unitCount = readUtf16(wide + i, total - i).length;
        out.put(wide + i, unitCount);
        i += unitCount;
    }
    return true;
}

bool systemFromWide(const char *, const tw_wchar_t *src, std::size_t n, NarrowOutput &out)
{
    while (n > 0 && !out.full()) {
        const std::size_t unitCount = readUtf16(src, n).length;
        char bytes[8];
        BOOL usedDefault = FALSE;
        int length = WideCharToMultiByte(CP_ACP, 0, src, static_cast<int>(unitCount), bytes, sizeof bytes, nullptr,
                                         &usedDefault);
        // One '?' for a character the code page lacks, a surrogate pair too.
        if (length <= 0 || usedDefault) {
            bytes[0] = kDefaultChar;
            length = 1;
        }
        out.put(bytes, static_cast<std::size_t>(length));
        src += unitCount;
        n -= unitCount;
    }
    return true;
}

}  // namespace tarnwell::codec
