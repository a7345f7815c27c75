// Conversions between narrow code pages and UTF-16.
//
// The engine carries its own UTF-8 and GB18030 codecs, so answers do not depend
// on what the host's converters happen to support. Code page 0 is the narrow
// character set of the process: the codeset of the current LC_CTYPE locale, the
// C/POSIX locale being taken as UTF-8; codesets other than UTF-8 and GB18030 go
// through iconv. On Windows code page 0 is the system's ANSI code page, which
// the system's own calls convert.
#pragma once

#include "tarnwell.h"
#include "text_conversion.h"

#include <cstddef>

namespace tarnwell {

// The code pages are named in text_conversion.h, whose conversions of whole
// texts are built on these.

// Narrow to UTF-16. With srcLen -1 the source is zero-terminated and the
// terminator is converted too; otherwise exactly srcLen bytes are converted,
// zeros included, and no terminator is added. With a null destination or
// capacity 0 the call returns the number of units the conversion needs.
// Otherwise it returns the units written (terminator included when srcLen is
// -1), or 0 when the result did not fit: the destination then holds the
// longest whole-character prefix that fits, zero-terminated. Nothing is ever
// written at or past `capacity`, and every 0 return leaves a terminated text
// in a destination that has room for one: also for a null source, srcLen
// below -1 or 0 (nothing to convert), and a code page other than 0, 54936 and
// 65001, which all fail. Each longest invalid prefix of a character becomes one
// U+FFFD, after which reading resumes at the byte that broke it; characters
// beyond the BMP become surrogate pairs. Code pages 54936 and 65001 never
// allocate.
int multiByteToWide(unsigned codePage, const char *src, int srcLen, tw_wchar_t *dst, int capacity);

// The quick way for the common text, whole valid characters each of one unit
// in UTF-8 (65001) or GB18030 (54936): exactly n bytes into at most `room`
// units, no terminator. False, with the destination's content undefined, when
// the text needs more (another code page, an invalid sequence, a character
// outside the BMP, too little room): multiByteToWide converts every text.
bool DecodeSimpleText(unsigned codePage, const char *src, std::size_t n, tw_wchar_t *dst, std::size_t room,
                      std::size_t &written);

// UTF-16 to narrow, with the same contract. Characters the code page lacks
// become '?'; unpaired surrogates are taken as U+FFFD.
int wideToMultiByte(unsigned codePage, const tw_wchar_t *src, int srcLen, char *dst, int capacity);

// Both texts of a result, each as wideToMultiByte(codePage, text, -1, ...,
// capacity) converts it, with the code page looked up once for the two. The
// texts of `from` lie in arrays of `capacity` units, as a lookup's do, which
// may be read whole.
void WideRecordToMultiByte(unsigned codePage, const AddressRecordW &from, const AddressRecordA &to, int capacity);

// The length of the longest prefix of src[0, maxLen) that ends on a character
// boundary of the code page: where a text cut to maxLen bytes should end so
// that no character is split. Only those bytes are read; a character that
// they hold only the start of is left out, while an invalid sequence counts as
// a character of its own, as multiByteToWide reads it. Code pages served by
// iconv, and unknown ones, give maxLen.
std::size_t wholeCharPrefix(unsigned codePage, const char *src, std::size_t maxLen);

}  // namespace tarnwell
