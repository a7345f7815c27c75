// The strict reading of an address the site sends back: only what a program
// would print as an address passes, never the engine's loose reading of
// any text (which takes "404 page not found." for 4.0.0.0).
#pragma once

#include <string_view>

namespace ostrel {

// True when `text`, as it stands, is a dotted quad of four decimal numbers
// 0-255 without leading zeros, or IPv6 text, both exactly as inet_pton
// reads them: no blanks, no zone, no prefix length, nothing else.
bool IsLiteralAddress(std::u16string_view text);

}  // namespace ostrel
