#include "record_text.h"

#include "codepage.h"

#include <cstring>

namespace tarnwell {

std::string_view CutText(unsigned codePage, std::string_view text)
{
    if (text.size() <= kMaxTextBytes)
        return text;
    return text.substr(0, wholeCharPrefix(codePage, text.data(), kMaxTextBytes));
}

void StoreText(unsigned codePage, std::string_view text, tw_wchar_t *destination)
{
    char work[TARNWELL_TEXT_CAPACITY];
    const std::string_view cut = CutText(codePage, text);
    std::memcpy(work, cut.data(), cut.size());
    work[cut.size()] = '\0';
    // A failed conversion still leaves a terminated prefix; the answer is
    // whatever fitted, as the caller's buffer is all there is.
    multiByteToWide(codePage, work, -1, destination, TARNWELL_TEXT_CAPACITY);
}

}  // namespace tarnwell
