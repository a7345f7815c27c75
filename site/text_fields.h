// Small text helpers shared by the readers of request fields.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace site {

// Without leading and trailing blanks and tabs.
std::string_view Trim(std::string_view text);

// The text with each CR LF and each lone CR as LF: browsers send a
// textarea's line breaks as CR LF.
std::string LfLineBreaks(std::string_view text);

// True when `text` is well-formed UTF-8 without control characters (tab
// allowed only where `allowLineBreaks`, which also allows CR and LF).
bool IsCleanUtf8(std::string_view text, bool allowLineBreaks);

// The text with backslash, tab, CR, LF and every other control character
// (C0, DEL, C1), line separator and direction mark written as \\, \t, \r,
// \n, \xHH or \uHHHH, and bytes that are not UTF-8 as \xHH: one field of a
// line that no text can split, reorder or forge.
std::string ControlsEscaped(std::string_view text);

// The number of characters of well-formed UTF-8 text.
std::size_t CharacterCount(std::string_view text);

// UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);

// True when `bytes` is well-formed UTF-8 (controls allowed).
bool IsUtf8(std::string_view bytes);

// Well-formed UTF-8 for any bytes: each byte that does not start a valid
// sequence becomes U+FFFD, so that an echo of hostile input stays valid text.
std::string ValidUtf8(std::string_view bytes);

}  // namespace site
