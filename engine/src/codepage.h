// Conversions between narrow code pages and UTF-16.
//
// The engine carries its own UTF-8 and GB18030 codecs, so answers do not depend
// on what the host's converters happen to support. Code page 0 is the narrow
// character set of the process: the codeset of the current LC_CTYPE locale, the
// C/POSIX locale being taken as UTF-8; codesets other than UTF-8 and GB18030 go
// through iconv.
#pragma once

#include "tarnwell.h"

#include <cstddef>

namespace tarnwell {

enum : unsigned {
    CP_ACP = 0,          // the process's narrow character set
    CP_GB18030 = 54936,
    CP_UTF8 = 65001,
};

// Narrow to UTF-16. With srcLen -1 the source is zero-terminated and the
// terminator is converted too; otherwise exactly srcLen bytes are converted.
// With a null destination or capacity 0 the call returns the number of units
// the conversion needs. Otherwise it returns the units written (terminator
// included when srcLen is -1), or 0 when the result did not fit: the
// destination then holds the longest whole-character prefix that fits,
// zero-terminated. Nothing is ever written at or past `capacity`. Invalid
// sequences become U+FFFD.
int multiByteToWide(unsigned codePage, const char *src, int srcLen, tw_wchar_t *dst, int capacity);

// UTF-16 to narrow, with the same contract. Characters the code page lacks
// become '?'; unpaired surrogates are taken as U+FFFD.
int wideToMultiByte(unsigned codePage, const tw_wchar_t *src, int srcLen, char *dst, int capacity);

// The length of the longest prefix of src[0, maxLen) that ends on a character
// boundary of the code page: where a text cut to maxLen bytes should end so
// that no character is split.
std::size_t wholeCharPrefix(unsigned codePage, const char *src, std::size_t maxLen);

}  // namespace tarnwell
