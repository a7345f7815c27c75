// Texts of a lookup as the window shows them, with lines ended by CR LF.
#pragma once

#include <string>
#include <string_view>

namespace ostrel {

// The two location texts joined by one blank, which stays even when both are empty.
std::u16string LocationText(std::u16string_view country, std::u16string_view local);

// txOut after a query of `input`, shown exactly as typed.
std::u16string QueryText(std::u16string_view input, std::u16string_view location);

// txOut after a query of a text that is no address.
std::u16string InvalidQueryText();

// txOut after the public-address query answered the address `ip`.
std::u16string PublicAddressText(std::u16string_view ip, std::u16string_view location);

// txOut after a public-address query that gave no address, saying why.
std::u16string PublicAddressFailureText(std::u16string_view reason);

}  // namespace ostrel
