#include "record_text.h"

#include "codepage.h"

namespace tarnwell {

std::string_view CutText(unsigned codePage, std::string_view text)
{
    if (text.size() <= kMaxTextBytes)
        return text;
    return text.substr(0, wholeCharPrefix(codePage, text.data(), kMaxTextBytes));
}

void StoreText(unsigned codePage, std::string_view text, tw_wchar_t *destination)
{
    std::size_t simple;
    if (text.size() <= kMaxTextBytes &&
        DecodeSimpleText(codePage, text.data(), text.size(), destination, kMaxTextBytes, simple)) {
        destination[simple] = 0;
        return;
    }
    const std::string_view cut = CutText(codePage, text);
    // Each byte of either code page gives at most one UTF-16 unit, so the cut
    // text always fits beside its terminator.
    const int units = cut.empty() ? 0
                                  : multiByteToWide(codePage, cut.data(), static_cast<int>(cut.size()), destination,
                                                    TARNWELL_TEXT_CAPACITY - 1);
    destination[units] = 0;
}

}  // namespace tarnwell
