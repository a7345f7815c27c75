#include "text_conversion.h"

#include "codepage.h"

#include <climits>

namespace tarnwell {

// Measured first, then converted into a text of exactly that length.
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
    // Narrowing is the typed lookups' every answer, so it goes at once into
    // room for the most any code page writes for a unit (GB18030's four
    // bytes), and measures first only where that was not enough.
    constexpr std::size_t kMostBytesAUnit = 4;
    if (length > 0 && text.size() <= static_cast<std::size_t>(INT_MAX) / kMostBytesAUnit) {
        std::string narrow(text.size() * kMostBytesAUnit, '\0');
        const int written =
            wideToMultiByte(codePage, text.data(), length, narrow.data(), static_cast<int>(narrow.size()));
        if (written > 0) {
            narrow.resize(static_cast<std::size_t>(written));
            return narrow;
        }
    }
    const int bytes = wideToMultiByte(codePage, text.data(), length, nullptr, 0);
    if (bytes <= 0)
        return {};
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    wideToMultiByte(codePage, text.data(), length, narrow.data(), bytes);
    return narrow;
}

}  // namespace tarnwell
