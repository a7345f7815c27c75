// Filling the caller's result buffers with the two texts of a database record.
#pragma once

#include "tarnwell.h"

#include <string_view>

namespace tarnwell {

// Texts longer than this many bytes are cut, at a character boundary, before
// they are converted: the result buffers hold 256 units with the terminator.
constexpr std::size_t kMaxTextBytes = TARNWELL_TEXT_CAPACITY - 1;

// Converts a stored text from its code page into a result buffer of
// TARNWELL_TEXT_CAPACITY units, always terminated.
void StoreText(unsigned codePage, std::string_view text, tw_wchar_t *destination);

// Cuts a stored text to what a result buffer can take.
std::string_view CutText(unsigned codePage, std::string_view text);

}  // namespace tarnwell
