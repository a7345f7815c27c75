// An address as a person types or pastes it into a box: blanks around it of
// every kind, full-width characters from a Chinese input method, brackets
// copied from a URL. Read into the plain ASCII text the address readers
// take; the readers then judge it as they always have.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwell {

// The text with the blanks around it trimmed (U+0020, tabs, line breaks,
// U+00A0 no-break space, U+3000 ideographic space), full-width digits,
// letters, full stops and colons and the ideographic full stop 。 read as
// their ASCII forms, and one pair of brackets around an IPv6 text dropped. Nothing
// when what remains is empty, holds a blank or line break (two texts, not
// one), or anything that is no ASCII letter, digit, '.', ':' or '/'.
std::optional<std::string> FoldTypedAddress(std::u16string_view typed);

// Likewise for UTF-8; a byte that starts no valid sequence is no address.
std::optional<std::string> FoldTypedAddressUtf8(std::string_view typed);

}  // namespace tarnwell
