// Small text helpers of the window's core.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel {

// `text` without blanks, tabs and line breaks at either end.
std::u16string_view Trimmed(std::u16string_view text);

// At most the first 64 characters of `text`, followed by "…" when some were
// left off or `more` says that something follows it.
std::u16string Shortened(std::u16string_view text, bool more = false);

// Text pasted into a one-line box, its line breaks (CR LF, CR, LF) each made
// one blank: the box then shows every line, and two pasted addresses read as
// the two texts they are instead of the first line alone.
std::u16string OnOneLine(std::u16string_view pasted);

// The decimal text of `value`: a minus sign only when negative, no padding.
std::u16string Decimal(std::int64_t value);
std::u16string Decimal(std::uint64_t value);
inline std::u16string Decimal(int value)
{
    return Decimal(static_cast<std::int64_t>(value));
}

}  // namespace ostrel
