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

// The encodings a list may be written in: UTF-8, or GB18030 as spreadsheets
// on Chinese systems save a file.
enum class TextEncoding { Utf8, Gb18030 };

// A list is read as UTF-8 unless fewer than half of its lines that hold bytes
// beyond ASCII are well-formed UTF-8; then it is read as GB18030. A line is
// a line as TextLines gives it. Deciding by lines, not by the whole file,
// keeps a few damaged lines of a UTF-8 file from turning every other text
// into mojibake, while a GB18030 file, whose Chinese texts are hardly ever
// well-formed UTF-8 by chance, is still read as GB18030.
TextEncoding DecideEncoding(std::string_view bytes);

// Why a line that is not well-formed in the list's encoding is skipped.
std::string NotWellFormed(TextEncoding encoding);

// Whether `text` is well-formed in `encoding`.
bool IsWellFormed(TextEncoding encoding, std::string_view text);

// `text` from one code page (CP_UTF8, CP_GB18030) to another; bytes that are
// not valid in `from` become U+FFFD.
std::string Reencode(unsigned from, unsigned to, std::string_view text);

}  // namespace tarnwell
