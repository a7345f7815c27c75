#include "text_conversion.h"

#include "codepage.h"

namespace tarnwell {

// Both measure first, then convert into a text of exactly that length.
WideString NarrowToWide(unsigned codePage, std::string_view text)
{
    const int length = static_cast<int>(text.size());
    const int units = multiByteToWide(codePage, text.data(), length, nullptr, 0);
    if (units <= 0)
        return {};
    WideString wide(static_cast<std::size_t>(units), 0);
    multiByteToWide(codePage, text.data(), length, wide.data(), units);
    return wide;
}

std::string WideToNarrow(unsigned codePage, WideStringView text)
{
    const int length = static_cast<int>(text.size());
    const int bytes = wideToMultiByte(codePage, text.data(), length, nullptr, 0);
    if (bytes <= 0)
        return {};
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    wideToMultiByte(codePage, text.data(), length, narrow.data(), bytes);
    return narrow;
}

}  // namespace tarnwell
