// The second stage's conversion: the dump's GB18030 bytes (the encoding of
// every QQWry.dat text) to UTF-8, the encoding of every IPDB text.
#pragma once

#include <string>
#include <string_view>

namespace tarnwell {

// Bytes that are not valid GB18030 become U+FFFD; ASCII stays byte for byte,
// and no byte-order mark is added.
std::string ReencodeGb18030ToUtf8(std::string_view bytes);

}  // namespace tarnwell
