// The engine's UTF-16 texts as the typed lookups hand them out: copied into
// a string of the caller's encoding, never through the locale's code page;
// and whether an answer names a place at all.
#pragma once

#include "tarnwell.h"
#include "text_conversion.h"
#include "wide_text.h"

#include <string>

namespace tarnwell {

// A range whose country text is empty, or 未知数据, names nothing: dbconvert's
// list mode fills the stretches no list names with the engine's own answer
// for an address no database knows, and a found range of that kind is no
// find.
inline bool NamesAPlace(const tw_wchar_t *country)
{
    return country[0] != 0 && WideStringView(country) != WideStringView(TW_TEXT("未知数据"));
}

template <class Text>
Text TypedText(const tw_wchar_t *text);

template <>
inline std::u16string TypedText<std::u16string>(const tw_wchar_t *text)
{
    // tw_wchar_t is char16_t, or on Windows the 16-bit wchar_t.
    static_assert(sizeof(tw_wchar_t) == sizeof(char16_t));
    return std::u16string(reinterpret_cast<const char16_t *>(text));
}

template <>
inline std::string TypedText<std::string>(const tw_wchar_t *text)
{
    return WideToNarrow(CP_UTF8, WideStringView(text));
}

}  // namespace tarnwell
