// The engine's UTF-16 texts as the typed lookups hand them out: copied into
// a string of the caller's encoding, never through the locale's code page;
// and whether an answer names a place at all.
#pragma once

#include "codepage.h"
#include "tarnwell.h"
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
    // The size asked first includes the terminator, which the string keeps
    // out of its length.
    const int size = wideToMultiByte(CP_UTF8, text, -1, nullptr, 0);
    if (size <= 1)
        return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    wideToMultiByte(CP_UTF8, text, -1, out.data(), size);
    out.resize(static_cast<std::size_t>(size - 1));
    return out;
}

}  // namespace tarnwell
