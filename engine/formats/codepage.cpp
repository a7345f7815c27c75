/*
 * Converts text between narrow code pages and UTF-16. A call first settles which codec serves the
 * page, then tries a quick pass straight into the destination where there is one, and otherwise
 * converts through a WideOutput or NarrowOutput. Code page 0 can settle on UTF-8 or GB18030 as
 * well as on the system back end, so the code after resolve() branches on the charset and not on
 * the page number.
 */
#include "codepage.h"

#include "codepage_system.h"
#include "gb18030_codec.h"
#include "utf8_codec.h"

#include <cstring>
#include <string>

namespace tarnwell {

namespace {

using namespace codec;

// ---------------------------------------------------------------------------
// Which codec serves a code page.

Target resolve(unsigned codePage)
{
    switch (codePage) {
    case CP_UTF8:
        return {Charset::Utf8, nullptr};
    case CP_GB18030:
        return {Charset::Gb18030, nullptr};
    case CP_ACP:
        break;
    default:
        return {Charset::Unsupported, nullptr};
    }
    return systemCharset();
}

// The quick pass of the engine's own codecs; false for the others.
bool decodeSimple(Charset charset, const unsigned char *src, std::size_t n, tw_wchar_t *dst, std::size_t room,
                  std::size_t &written)
{
    switch (charset) {
    case Charset::Utf8:
        return decodeUtf8Simple(src, n, dst, room, written);
    case Charset::Gb18030:
        return decodeGb18030Simple(src, n, dst, room, written);
    default:
        return false;
    }
}

}  // namespace

bool DecodeSimpleText(unsigned codePage, const char *src, std::size_t n, tw_wchar_t *dst, std::size_t room,
                      std::size_t &written)
{
    // The page test comes first, so code page 0 is refused without asking for the system charset,
    // even when that is UTF-8.
    return (codePage == CP_UTF8 || codePage == CP_GB18030) &&
           decodeSimple(resolve(codePage).charset, reinterpret_cast<const unsigned char *>(src), n, dst, room, written);
}

int multiByteToWide(unsigned codePage, const char *src, int srcLen, tw_wchar_t *dst, int capacity)
{
    WideOutput out(dst, capacity);
    Target target = resolve(codePage);
    if (!src || srcLen < -1 || target.charset == Charset::Unsupported)
        return out.fail();
    std::size_t n = srcLen == -1 ? std::strlen(src) : static_cast<std::size_t>(srcLen);
    auto bytes = reinterpret_cast<const unsigned char *>(src);
    const bool terminate = srcLen == -1;
    std::size_t written;
    // An empty source without a terminator is kept out of the quick pass, so that it fails below.
    // `terminate` counts as 1 in the subtraction and reserves the unit for the zero: capacity 10
    // with srcLen -1 leaves 9 units for the text.
    if (dst && capacity > 0 && (n > 0 || terminate) &&
        decodeSimple(target.charset, bytes, n, dst, capacity - terminate, written)) {
        if (terminate)
            dst[written++] = 0;
        return static_cast<int>(written);
    }
    // A refused quick pass may have left part of the text in dst. `out` has taken nothing yet, so
    // this pass starts again at the first byte and writes over it.
    switch (target.charset) {
    case Charset::Utf8:
        decodeUtf8Text(bytes, n, out);
        break;
    case Charset::Gb18030:
        decodeGb18030Text(bytes, n, out);
        break;
    default:
        if (!systemToWide(target.codeset, src, n, out))
            return out.fail();
        break;
    }
    if (srcLen == -1)
        putUtf16(out, 0);
    return out.finish();
}

namespace {

// Out of line, so that the lookups' quick path around it stays small.
[[gnu::noinline]] int toNarrow(Target target, const tw_wchar_t *src, int srcLen, char *dst, int capacity)
{
    NarrowOutput out(dst, capacity);
    if (!src || srcLen < -1 || target.charset == Charset::Unsupported)
        return out.fail();
    std::size_t written;
    std::size_t n = srcLen == -1 ? std::char_traits<tw_wchar_t>::length(src) : static_cast<std::size_t>(srcLen);
    const bool terminate = srcLen == -1;
    // Only UTF-8 has a quick pass in this direction; GB18030 goes straight to its full encoder.
    if (dst && capacity > 0 && (n > 0 || terminate) && target.charset == Charset::Utf8 &&
        encodeUtf8Simple(src, n, dst, capacity - terminate, written)) {
        if (terminate)
            dst[written++] = 0;
        return static_cast<int>(written);
    }
    switch (target.charset) {
    case Charset::Utf8:
        encodeUtf8Text(src, n, out);
        break;
    case Charset::Gb18030:
        encodeGb18030Text(src, n, out);
        break;
    default:
        if (!systemFromWide(target.codeset, src, n, out))
            return out.fail();
        break;
    }
    if (srcLen == -1) {
        const char terminator = 0;
        out.put(&terminator, 1);
    }
    return out.finish();
}

}  // namespace

int wideToMultiByte(unsigned codePage, const tw_wchar_t *src, int srcLen, char *dst, int capacity)
{
    return toNarrow(resolve(codePage), src, srcLen, dst, capacity);
}

void WideRecordToMultiByte(unsigned codePage, const AddressRecordW &from, const AddressRecordA &to, int capacity)
{
    const Target target = resolve(codePage);
    auto convert = [&](const tw_wchar_t *wide, char *narrow) {
        std::size_t written;
        // The capacity is tested before the cast, since a negative one would turn into a huge
        // size_t. One byte is held back for the zero: with capacity 64 the text may take 63. When
        // the quick encoder refuses, toNarrow converts the text again from its start.
        if (target.charset == Charset::Utf8 && capacity > 0 &&
            encodeUtf8Terminated(wide, static_cast<std::size_t>(capacity), narrow, capacity - 1, written))
            narrow[written] = 0;
        else
            toNarrow(target, wide, -1, narrow, capacity);
    };
    convert(from.country, to.country);
    convert(from.local, to.local);
}

std::size_t wholeCharPrefix(unsigned codePage, const char *src, std::size_t maxLen)
{
    const Charset charset = resolve(codePage).charset;
    // Code page 0 is cut at a character boundary too when it resolves to one of these two. For the
    // other charsets maxLen comes back even with a null src, as the null test follows.
    if (charset != Charset::Utf8 && charset != Charset::Gb18030)
        return maxLen;
    if (!src)
        return 0;
    auto bytes = reinterpret_cast<const unsigned char *>(src);
    return charset == Charset::Utf8 ? utf8WholeCharPrefix(bytes, maxLen) : gb18030WholeCharPrefix(bytes, maxLen);
}

}  // namespace tarnwell
