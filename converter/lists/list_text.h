// Texts taken from the user's and the published lists on their way into a
// database.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwell {

// Control characters (below 0x20, and 0x7F) become blanks: a stored text ends
// at a zero byte, and one that begins with the byte 2 would read as a
// redirect. True when anything changed.
bool BlankControlCharacters(std::string &text);

// Whether `text` is well-formed UTF-8.
bool IsUtf8(std::string_view text);

}  // namespace tarnwell
