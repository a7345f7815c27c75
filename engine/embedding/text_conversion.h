// The engine's code page conversions for a program's own texts (its
// arguments, its output, a file it reads), so that they convert as the
// engine's answers do without the program reaching into the engine's codecs.
#pragma once

#include "wide_text.h"

#include <string>
#include <string_view>

namespace tarnwell {

enum : unsigned {
    CP_ACP = 0,  // the process's narrow character set
    CP_GB18030 = 54936,
    CP_UTF8 = 65001,
};

// Every byte of `text` to UTF-16, zeros included; each longest invalid prefix
// of a character becomes one U+FFFD. Empty for a code page the engine cannot
// convert.
WideString NarrowToWide(unsigned codePage, std::string_view text);

// Every unit of `text` to the code page; characters it lacks become '?'.
std::string WideToNarrow(unsigned codePage, WideStringView text);

}  // namespace tarnwell
