// Code page 0, the process's narrow character set, as the platform provides
// it: on Windows the system's ANSI code page through its own calls
// (codepage_win32.cpp); elsewhere the codeset of the current LC_CTYPE locale,
// through the engine's own codecs where they serve it and iconv otherwise
// (codepage_iconv.cpp). CMake builds the one of the platform.
#pragma once

#include "codec_output.h"

namespace tarnwell::codec {

enum class Charset { Utf8, Gb18030, System, Unsupported };

struct Target {
    Charset charset;
    const char *codeset;  // the name the back end needs, for Charset::System
};

// Which codec serves code page 0 at this moment.
Target systemCharset();

// The conversions of Charset::System, with the contract of the engine's own
// codecs. False when the back end cannot convert from or to the codeset.
bool systemToWide(const char *codeset, const char *src, std::size_t n, WideOutput &out);
bool systemFromWide(const char *codeset, const tw_wchar_t *src, std::size_t n, NarrowOutput &out);

}  // namespace tarnwell::codec
