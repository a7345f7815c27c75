// Literals and strings of the engine's UTF-16 unit, tw_wchar_t: wchar_t on
// Windows, char16_t elsewhere, so a literal needs the prefix of the platform.
#pragma once

#include "tarnwell.h"

#include <string>
#include <string_view>

#ifdef _WIN32
#define TW_TEXT(literal) L##literal
#else
#define TW_TEXT(literal) u##literal
#endif

namespace tarnwell {

using WideString = std::basic_string<tw_wchar_t>;
using WideStringView = std::basic_string_view<tw_wchar_t>;

}  // namespace tarnwell
