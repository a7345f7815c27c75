#include "codepage_system.h"

#include <iconv.h>
#include <langinfo.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

namespace tarnwell::codec {
namespace {

// Other narrow character sets, through iconv with UTF-32LE on the wide side.

// One converter per thread and direction, kept open for the codeset last
// asked for: opening one allocates and may read conversion modules from disk,
// which a lookup must not do each time. Each use starts from the initial
// shift state.
class CachedIconv {
public:
    explicit CachedIconv(bool toWide) : toWide_(toWide) {}
    ~CachedIconv() { close(); }
    CachedIconv(const CachedIconv &) = delete;
    CachedIconv &operator=(const CachedIconv &) = delete;

    // The converter for `codeset`, or kNoIconv when iconv does not know it.
    iconv_t get(const char *codeset)
    {
        if (cd_ == kNoIconv || codeset_ != codeset) {
            close();
            cd_ = toWide_ ? iconv_open("UTF-32LE", codeset) : iconv_open(codeset, "UTF-32LE");
            codeset_ = codeset;
        }
        if (cd_ != kNoIconv)
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        return cd_;
    }

    static inline const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

private:
    void close()
    {
        if (cd_ != kNoIconv)
            iconv_close(cd_);
        cd_ = kNoIconv;
    }

    bool toWide_;
    iconv_t cd_ = kNoIconv;
    std::string codeset_;
};

thread_local CachedIconv toWideConverter(true);
thread_local CachedIconv fromWideConverter(false);

constexpr std::size_t kIconvFailed = static_cast<std::size_t>(-1);

void putUtf32Le(const char *begin, const char *end, WideOutput &out)
{
    for (auto p = reinterpret_cast<const unsigned char *>(begin); end - reinterpret_cast<const char *>(p) >= 4;
         p += 4) {
        char32_t cp = p[0] | p[1] << 8 | p[2] << 16 | static_cast<char32_t>(p[3]) << 24;
        putUtf16(out, cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? kReplacement : cp);
    }
}

// Codeset names compared the way iconv does: case and punctuation aside.
bool sameCodeset(const char *a, const char *b)
{
    for (;;) {
        while (*a && !std::isalnum(static_cast<unsigned char>(*a)))
            ++a;
        while (*b && !std::isalnum(static_cast<unsigned char>(*b)))
            ++b;
        if (!*a || !*b)
            return !*a && !*b;
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
        ++a;
        ++b;
    }
}

}  // namespace

Target systemCharset()
{
    // Asked at every call: the program may set its locale at any time, and
    // nl_langinfo follows a thread's uselocale as well. The answer for the
    // last name seen is kept, since comparing names costs more than a lookup.
    const char *codeset = nl_langinfo(CODESET);
    // The common case, the name glibc gives every UTF-8 locale, is told
    // without the cache: reading a thread's own variables from a shared
    // library costs more than these six bytes.
    if (codeset[0] == 'U' && codeset[1] == 'T' && codeset[2] == 'F' && codeset[3] == '-' && codeset[4] == '8' &&
        codeset[5] == 0)
        return {Charset::Utf8, nullptr};
    thread_local char lastCodeset[64] = {};
    thread_local Charset lastCharset = Charset::Unsupported;
    if (lastCharset != Charset::Unsupported && std::strcmp(codeset, lastCodeset) == 0)
        return {lastCharset, codeset};
    Charset charset = Charset::System;
    // The C/POSIX locale's ASCII is read as UTF-8, of which it is a subset,
    // so that a program that never calls setlocale still handles every text.
    if (sameCodeset(codeset, "UTF-8") || sameCodeset(codeset, "ANSI_X3.4-1968"))
        charset = Charset::Utf8;
    else if (sameCodeset(codeset, "GB18030"))
        charset = Charset::Gb18030;
    if (std::strlen(codeset) < sizeof lastCodeset) {
        std::strcpy(lastCodeset, codeset);
        lastCharset = charset;
    }
    return {charset, charset == Charset::System ? codeset : nullptr};
}

// Invalid bytes become one U+FFFD each, an incomplete sequence at the end one
// U+FFFD in all. False when iconv does not know the codeset.
bool systemToWide(const char *codeset, const char *src, std::size_t n, WideOutput &out)
{
    const iconv_t cd = toWideConverter.get(codeset);
    if (cd == CachedIconv::kNoIconv)
        return false;
    char *in = const_cast<char *>(src);  // iconv's signature; it only reads
    std::size_t inLeft = n;
    char chunk[256];
    while (!out.full()) {
        char *chunkEnd = chunk;
        std::size_t chunkLeft = sizeof chunk;
        // With the input consumed, one more call writes out what a stateful
        // decoder still holds.
        bool flushing = inLeft == 0;
        std::size_t result = flushing ? iconv(cd, nullptr, nullptr, &chunkEnd, &chunkLeft)
                                      : iconv(cd, &in, &inLeft, &chunkEnd, &chunkLeft);
        int error = errno;
        putUtf32Le(chunk, chunkEnd, out);
        if (result != kIconvFailed) {
            if (flushing)
                break;
            continue;
        }
        if (error == E2BIG)
            continue;
        if (flushing)
            break;
        putUtf16(out, kReplacement);
        if (error == EILSEQ) {
            ++in;
            --inLeft;
        } else {
            inLeft = 0;
        }
    }
    return true;
}

// One character at a time, so that a truncated result still ends on a
// character boundary.
bool systemFromWide(const char *codeset, const tw_wchar_t *src, std::size_t n, NarrowOutput &out)
{
    const iconv_t cd = fromWideConverter.get(codeset);
    if (cd == CachedIconv::kNoIconv)
        return false;
    auto convert = [&](char32_t cp, char *bytes, std::size_t &length) {
        char utf32[4] = {static_cast<char>(cp & 0xFF), static_cast<char>(cp >> 8 & 0xFF),
                         static_cast<char>(cp >> 16 & 0xFF), static_cast<char>(cp >> 24)};
        char *in = utf32;
        std::size_t inLeft = sizeof utf32;
        char *end = bytes;
        std::size_t left = length;
        bool ok = iconv(cd, &in, &inLeft, &end, &left) != kIconvFailed;
        length = static_cast<std::size_t>(end - bytes);
        return ok;
    };
    char bytes[32];
    while (n > 0 && !out.full()) {
        WideChar c = readUtf16(src, n);
        std::size_t length = sizeof bytes;
        if (!convert(c.codePoint, bytes, length)) {
            length = sizeof bytes;
            convert(static_cast<char32_t>(kDefaultChar), bytes, length);
        }
        out.put(bytes, length);
        src += c.length;
        n -= c.length;
    }
    // A stateful encoder ends the text in its initial shift state.
    char *end = bytes;
    std::size_t left = sizeof bytes;
    if (!out.full() && iconv(cd, nullptr, nullptr, &end, &left) != kIconvFailed)
        out.put(bytes, static_cast<std::size_t>(end - bytes));
    return true;
}

}  // namespace tarnwell::codec
