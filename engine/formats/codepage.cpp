#include "codepage.h"

#include "gb18030_table.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <iconv.h>
#include <langinfo.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

namespace tarnwell {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char kDefaultChar = '?';

bool inRange(unsigned char b, unsigned lo, unsigned hi) {
    return b >= lo && b <= hi;
}

// ---------------------------------------------------------------------------
// Where the converted text goes: the caller's buffer, or nowhere when the call
// only asks for the size. Characters go in whole; once one does not fit,
// nothing more is written and the call fails.

template <typename Unit>
class Output {
public:
    Output(Unit *dst, int capacity)
        : dst_(capacity > 0 ? dst : nullptr), capacity_(dst_ ? static_cast<std::size_t>(capacity) : 0) {}

    bool full() const { return overflow_; }

    void put(const Unit *units, std::size_t n) {
        if (n == 0)
            return;  // not a character: it must not become the one that gives way
        if (!dst_) {
            size_ += n;
            return;
        }
        if (overflow_ || n > capacity_ - size_) {
            overflow_ = true;
            return;
        }
        lastStart_ = size_;
        std::copy_n(units, n, dst_ + size_);
        size_ += n;
    }

    // The units written or needed, or 0 with a terminated prefix in the buffer.
    int finish() {
        if (!dst_)
            return size_ <= INT_MAX ? static_cast<int>(size_) : 0;
        if (!overflow_ && size_ > 0)
            return static_cast<int>(size_);
        // The terminator needs one unit, so at most the last character gives way.
        if (size_ == capacity_)
            size_ = lastStart_;
        dst_[size_] = 0;
        return 0;
    }

    int fail() {
        if (dst_)
            dst_[0] = 0;
        return 0;
    }

private:
    Unit *dst_;
    std::size_t capacity_;
    std::size_t size_ = 0;
    std::size_t lastStart_ = 0;
    bool overflow_ = false;
};

using WideOutput = Output<tw_wchar_t>;
using NarrowOutput = Output<char>;

void putUtf16(WideOutput &out, char32_t cp) {
    if (cp < 0x10000) {
        tw_wchar_t unit = static_cast<tw_wchar_t>(cp);
        out.put(&unit, 1);
    } else {
        cp -= 0x10000;
        tw_wchar_t pair[2] = {static_cast<tw_wchar_t>(0xD800 + (cp >> 10)),
                              static_cast<tw_wchar_t>(0xDC00 + (cp & 0x3FF))};
        out.put(pair, 2);
    }
}

// One character of UTF-16; a surrogate without its partner reads as U+FFFD.
struct WideChar {
    char32_t codePoint;
    std::size_t length;
};

WideChar readUtf16(const tw_wchar_t *src, std::size_t n) {
    char32_t u = static_cast<char16_t>(src[0]);
    if (u < 0xD800 || u > 0xDFFF)
        return {u, 1};
    if (u <= 0xDBFF && n > 1) {
        char32_t low = static_cast<char16_t>(src[1]);
        if (low >= 0xDC00 && low <= 0xDFFF)
            return {0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), 2};
    }
    return {kReplacement, 1};
}

// ---------------------------------------------------------------------------
// The engine's own codecs. A decoder reads one character from n > 0 bytes. An
// invalid sequence yields one U+FFFD for its longest prefix that could have
// begun a valid character (at least one byte), and reading resumes after that
// prefix, so a stray lead byte never swallows the ASCII that follows it.
// `incomplete` marks such a prefix that ran into the end of the source.

struct Decoded {
    char32_t codePoint;
    std::size_t length;
    bool incomplete;
};

Decoded decodeUtf8(const unsigned char *p, std::size_t n) {
    unsigned char lead = p[0];
    if (lead < 0x80)
        return {lead, 1, false};
    std::size_t trailCount;
    char32_t cp;
    // The second byte's range excludes overlong forms, surrogates and
    // code points past U+10FFFF.
    unsigned lo = 0x80, hi = 0xBF;
    if (inRange(lead, 0xC2, 0xDF)) {
        trailCount = 1;
        cp = lead & 0x1F;
    } else if (inRange(lead, 0xE0, 0xEF)) {
        trailCount = 2;
        cp = lead & 0x0F;
        lo = lead == 0xE0 ? 0xA0 : 0x80;
        hi = lead == 0xED ? 0x9F : 0xBF;
    } else if (inRange(lead, 0xF0, 0xF4)) {
        trailCount = 3;
        cp = lead & 0x07;
        lo = lead == 0xF0 ? 0x90 : 0x80;
        hi = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {kReplacement, 1, false};
    }
    for (std::size_t i = 1; i <= trailCount; ++i) {
        if (i == n)
            return {kReplacement, i, true};
        if (!inRange(p[i], lo, hi))
            return {kReplacement, i, false};
        cp = cp << 6 | (p[i] & 0x3F);
        lo = 0x80;
        hi = 0xBF;
    }
    return {cp, trailCount + 1, false};
}

// Bytes written to out, 1 to 4.
std::size_t encodeUtf8(char32_t cp, char *out) {
    auto byte = [](char32_t v) { return static_cast<char>(v); };
    if (cp < 0x80) {
        out[0] = byte(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = byte(0xC0 | cp >> 6);
        out[1] = byte(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = byte(0xE0 | cp >> 12);
        out[1] = byte(0x80 | (cp >> 6 & 0x3F));
        out[2] = byte(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = byte(0xF0 | cp >> 18);
    out[1] = byte(0x80 | (cp >> 12 & 0x3F));
    out[2] = byte(0x80 | (cp >> 6 & 0x3F));
    out[3] = byte(0x80 | (cp & 0x3F));
    return 4;
}

namespace gb = gb18030;

// Linear numbers of the four-byte codes (see gb18030_table.h).
constexpr std::uint32_t kBmpFourByteCount = 39420;       // 0x81308130-0x8431A439
constexpr std::uint32_t kSupplementaryFirst = 189000;    // 0x90308130 = U+10000
constexpr std::uint32_t kSupplementaryCount = 0x100000;  // to 0xE3329A35 = U+10FFFF

char32_t gbTwoByteCodePoint(unsigned position) {
    if (char32_t cp = gb::twoByteTable[position])
        return cp;
    auto entry = std::ranges::lower_bound(gb::twoByteSupplementary, position, {},
                                          &gb::TwoByteSupplementary::position);
    if (entry != gb::twoByteSupplementary.end() && entry->position == position)
        return entry->codePoint;
    return kReplacement;
}

char32_t gbFourByteCodePoint(std::uint32_t linear) {
    if (linear >= kSupplementaryFirst && linear - kSupplementaryFirst < kSupplementaryCount)
        return 0x10000 + (linear - kSupplementaryFirst);
    if (linear >= kBmpFourByteCount)
        return kReplacement;
    auto next = std::ranges::upper_bound(gb::fourByteRanges, linear, {}, &gb::FourByteRange::firstIndex);
    if (next == gb::fourByteRanges.begin())
        return kReplacement;
    const gb::FourByteRange &range = *(next - 1);
    if (linear - range.firstIndex >= range.count)
        return kReplacement;
    return range.firstCodePoint + (linear - range.firstIndex);
}

Decoded decodeGb18030(const unsigned char *p, std::size_t n) {
    unsigned char b1 = p[0];
    if (b1 < 0x80)
        return {b1, 1, false};
    if (!inRange(b1, 0x81, 0xFE))
        return {kReplacement, 1, false};
    if (n == 1)
        return {kReplacement, 1, true};
    unsigned char b2 = p[1];
    if (inRange(b2, 0x40, 0x7E) || inRange(b2, 0x80, 0xFE)) {
        unsigned position = (b1 - 0x81) * gb::kTrailCount + b2 - (b2 < 0x80 ? 0x40 : 0x41);
        return {gbTwoByteCodePoint(position), 2, false};
    }
    if (!inRange(b2, 0x30, 0x39))
        return {kReplacement, 1, false};
    if (n == 2)
        return {kReplacement, 2, true};
    if (!inRange(p[2], 0x81, 0xFE))
        return {kReplacement, 2, false};
    if (n == 3)
        return {kReplacement, 3, true};
    if (!inRange(p[3], 0x30, 0x39))
        return {kReplacement, 3, false};
    std::uint32_t linear = (((b1 - 0x81) * 10u + (b2 - 0x30)) * 126u + (p[2] - 0x81)) * 10u + (p[3] - 0x30);
    return {gbFourByteCodePoint(linear), 4, false};
}

std::size_t gbFourByteCode(std::uint32_t linear, char *out) {
    out[3] = static_cast<char>(0x30 + linear % 10);
    linear /= 10;
    out[2] = static_cast<char>(0x81 + linear % 126);
    linear /= 126;
    out[1] = static_cast<char>(0x30 + linear % 10);
    out[0] = static_cast<char>(0x81 + linear / 10);
    return 4;
}

std::size_t gbTwoByteCode(unsigned position, char *out) {
    unsigned trail = position % gb::kTrailCount;
    out[0] = static_cast<char>(0x81 + position / gb::kTrailCount);
    out[1] = static_cast<char>(trail < 0x3F ? 0x40 + trail : 0x41 + trail);
    return 2;
}

// Bytes written to out, 1 to 4, or 0 when GB18030 has no code for cp.
std::size_t encodeGb18030(char32_t cp, char *out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp >= 0x10000) {
        auto entry = std::ranges::lower_bound(gb::twoByteSupplementary, cp, {},
                                              &gb::TwoByteSupplementary::codePoint);
        if (entry != gb::twoByteSupplementary.end() && entry->codePoint == cp)
            return gbTwoByteCode(entry->position, out);
        return gbFourByteCode(kSupplementaryFirst + (cp - 0x10000), out);
    }
    auto twoByte = std::ranges::lower_bound(gb::twoByteByCodePoint, cp, {},
                                            [](std::uint16_t position) { return gb::twoByteTable[position]; });
    if (twoByte != gb::twoByteByCodePoint.end() && gb::twoByteTable[*twoByte] == cp)
        return gbTwoByteCode(*twoByte, out);
    auto firstCodePoint = [](std::uint16_t range) { return gb::fourByteRanges[range].firstCodePoint; };
    auto next = std::ranges::upper_bound(gb::fourByteRangesByCodePoint, cp, {}, firstCodePoint);
    if (next == gb::fourByteRangesByCodePoint.begin())
        return 0;
    const gb::FourByteRange &range = gb::fourByteRanges[*(next - 1)];
    if (cp - range.firstCodePoint >= range.count)
        return 0;
    return gbFourByteCode(range.firstIndex + (cp - range.firstCodePoint), out);
}

using Decoder = Decoded (*)(const unsigned char *, std::size_t);
using Encoder = std::size_t (*)(char32_t, char *);

void decodeAll(Decoder decode, const unsigned char *src, std::size_t n, WideOutput &out) {
    while (n > 0 && !out.full()) {
        Decoded d = decode(src, n);
        putUtf16(out, d.codePoint);
        src += d.length;
        n -= d.length;
    }
}

void encodeAll(Encoder encode, const tw_wchar_t *src, std::size_t n, NarrowOutput &out) {
    while (n > 0 && !out.full()) {
        WideChar c = readUtf16(src, n);
        char bytes[4];
        std::size_t length = encode(c.codePoint, bytes);
        if (length == 0) {
            bytes[0] = kDefaultChar;
            length = 1;
        }
        out.put(bytes, length);
        src += c.length;
        n -= c.length;
    }
}

// ---------------------------------------------------------------------------
// The common case of a lookup, whole valid characters into a buffer with room
// for them, in one tight pass without the general bookkeeping. Each returns
// false as soon as the text needs more (a four-byte or invalid sequence, too
// little room), and the caller then converts it the general way from the start.

bool trail(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

bool decodeUtf8Simple(const unsigned char *p, std::size_t n, tw_wchar_t *dst, std::size_t room, std::size_t &written) {
    if (n > room)  // every byte gives at most one unit here
        return false;
    const unsigned char *const end = p + n;
    tw_wchar_t *o = dst;
    while (p != end) {
        // Eight ASCII bytes at once: the Latin texts, " CZ88.NET" and the like.
        uint64_t eight;
        if (end - p >= 8 && (std::memcpy(&eight, p, 8), (eight & 0x8080808080808080u) == 0)) {
            for (int k = 0; k < 8; ++k)
                o[k] = p[k];
            o += 8;
            p += 8;
            continue;
        }
        const unsigned c = *p;
        if (c < 0x80) {
            *o++ = static_cast<tw_wchar_t>(c);
            p += 1;
        } else if (c - 0xE0 < 0x10 && end - p >= 3) {  // three bytes: the Chinese texts
            const unsigned b1 = p[1], b2 = p[2];
            const unsigned cp = (c & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F);
            // Both trail bytes, no overlong form, no surrogate.
            if (((b1 ^ 0x80) | (b2 ^ 0x80)) >= 0x40 || cp < 0x800 || cp - 0xD800 < 0x800)
                return false;
            *o++ = static_cast<tw_wchar_t>(cp);
            p += 3;
        } else if (c - 0xC2 < 0x1E && end - p >= 2 && trail(p[1])) {
            *o++ = static_cast<tw_wchar_t>((c & 0x1F) << 6 | (p[1] & 0x3F));
            p += 2;
        } else {
            return false;
        }
    }
    written = static_cast<std::size_t>(o - dst);
    return true;
}

bool decodeGb18030Simple(const unsigned char *p, std::size_t n, tw_wchar_t *dst, std::size_t room,
                         std::size_t &written) {
    if (n > room)
        return false;
    std::size_t o = 0;
    for (std::size_t i = 0; i < n;) {
        const unsigned b1 = p[i];
        if (b1 < 0x80) {
            dst[o++] = static_cast<tw_wchar_t>(b1);
            i += 1;
            continue;
        }
        if (b1 < 0x81 || b1 > 0xFE || i + 1 >= n)
            return false;
        const unsigned b2 = p[i + 1];
        if (!(inRange(b2, 0x40, 0x7E) || inRange(b2, 0x80, 0xFE)))
            return false;
        // Zero marks a code without a BMP character of its own.
        const char32_t cp = gb::twoByteTable[(b1 - 0x81) * gb::kTrailCount + b2 - (b2 < 0x80 ? 0x40 : 0x41)];
        if (cp == 0)
            return false;
        dst[o++] = static_cast<tw_wchar_t>(cp);
        i += 2;
    }
    written = o;
    return true;
}

bool encodeUtf8Simple(const tw_wchar_t *src, std::size_t n, char *dst, std::size_t room, std::size_t &written) {
    std::size_t o = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned u = static_cast<char16_t>(src[i]);
        if (room - o < 3 || (u >= 0xD800 && u <= 0xDFFF))
            return false;
        if (u < 0x80) {
            dst[o++] = static_cast<char>(u);
        } else if (u < 0x800) {
            dst[o++] = static_cast<char>(0xC0 | u >> 6);
            dst[o++] = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            dst[o++] = static_cast<char>(0xE0 | u >> 12);
            dst[o++] = static_cast<char>(0x80 | (u >> 6 & 0x3F));
            dst[o++] = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    written = o;
    return true;
}

#ifdef _WIN32
// ---------------------------------------------------------------------------
// Code page 0 on Windows: the ANSI code page, through the system's own calls.
// Its code pages keep no shift state, so one character converts on its own,
// which keeps a cut result on a character boundary.

bool systemToWide(const char *src, std::size_t n, WideOutput &out) {
    if (n == 0)
        return true;
    if (n > INT_MAX)
        return false;
    const int length = static_cast<int>(n);
    const int units = MultiByteToWideChar(CP_ACP, 0, src, length, nullptr, 0);
    if (units <= 0)
        return false;
    // Address texts and paths fit on the stack: a lookup allocates nothing.
    tw_wchar_t onStack[512];
    std::wstring onHeap;
    tw_wchar_t *wide = onStack;
    if (units > static_cast<int>(std::size(onStack))) {
        onHeap.resize(static_cast<std::size_t>(units));
        wide = onHeap.data();
    }
    MultiByteToWideChar(CP_ACP, 0, src, length, wide, units);
    const std::size_t total = static_cast<std::size_t>(units);
    for (std::size_t i = 0; i < total && !out.full();) {
        const std::size_t unitCount = readUtf16(wide + i, total - i).length;
        out.put(wide + i, unitCount);
        i += unitCount;
    }
    return true;
}

bool systemFromWide(const tw_wchar_t *src, std::size_t n, NarrowOutput &out) {
    while (n > 0 && !out.full()) {
        const std::size_t unitCount = readUtf16(src, n).length;
        char bytes[8];
        BOOL usedDefault = FALSE;
        int length = WideCharToMultiByte(CP_ACP, 0, src, static_cast<int>(unitCount), bytes, sizeof bytes,
                                         nullptr, &usedDefault);
        // One '?' for a character the code page lacks, a surrogate pair too.
        if (length <= 0 || usedDefault) {
            bytes[0] = kDefaultChar;
            length = 1;
        }
        out.put(bytes, static_cast<std::size_t>(length));
        src += unitCount;
        n -= unitCount;
    }
    return true;
}

#else
// ---------------------------------------------------------------------------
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
    iconv_t get(const char *codeset) {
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
    void close() {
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

void putUtf32Le(const char *begin, const char *end, WideOutput &out) {
    for (auto p = reinterpret_cast<const unsigned char *>(begin); end - reinterpret_cast<const char *>(p) >= 4;
         p += 4) {
        char32_t cp = p[0] | p[1] << 8 | p[2] << 16 | static_cast<char32_t>(p[3]) << 24;
        putUtf16(out, cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? kReplacement : cp);
    }
}

// Invalid bytes become one U+FFFD each, an incomplete sequence at the end one
// U+FFFD in all. False when iconv does not know the codeset.
bool iconvToWide(const char *codeset, const char *src, std::size_t n, WideOutput &out) {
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
bool iconvFromWide(const char *codeset, const tw_wchar_t *src, std::size_t n, NarrowOutput &out) {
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
#endif

// ---------------------------------------------------------------------------
// Which codec serves a code page.

enum class Charset { Utf8, Gb18030, Iconv, System, Unsupported };

struct Target {
    Charset charset;
    const char *codeset;  // for Charset::Iconv
};

#ifndef _WIN32
// Codeset names compared the way iconv does: case and punctuation aside.
bool sameCodeset(const char *a, const char *b) {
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
#endif

Target resolve(unsigned codePage) {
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
#ifdef _WIN32
    return {Charset::System, nullptr};
#else
    // Asked at every call: the program may set its locale at any time, and
    // nl_langinfo follows a thread's uselocale as well. The answer for the
    // last name seen is kept, since comparing names costs more than a lookup.
    const char *codeset = nl_langinfo(CODESET);
    thread_local char lastCodeset[64] = {};
    thread_local Charset lastCharset = Charset::Unsupported;
    if (lastCharset != Charset::Unsupported && std::strcmp(codeset, lastCodeset) == 0)
        return {lastCharset, codeset};
    Charset charset = Charset::Iconv;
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
    return {charset, charset == Charset::Iconv ? codeset : nullptr};
#endif
}

// The quick pass of the engine's own codecs; false for the others.
bool decodeSimple(Charset charset, const unsigned char *src, std::size_t n, tw_wchar_t *dst, std::size_t room,
                  std::size_t &written) {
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
                      std::size_t &written) {
    return (codePage == CP_UTF8 || codePage == CP_GB18030) &&
           decodeSimple(resolve(codePage).charset, reinterpret_cast<const unsigned char *>(src), n, dst, room,
                        written);
}

int multiByteToWide(unsigned codePage, const char *src, int srcLen, tw_wchar_t *dst, int capacity) {
    WideOutput out(dst, capacity);
    Target target = resolve(codePage);
    if (!src || srcLen < -1 || target.charset == Charset::Unsupported)
        return out.fail();
    std::size_t n = srcLen == -1 ? std::strlen(src) : static_cast<std::size_t>(srcLen);
    auto bytes = reinterpret_cast<const unsigned char *>(src);
    const bool terminate = srcLen == -1;
    std::size_t written;
    if (dst && capacity > 0 && (n > 0 || terminate) &&
        decodeSimple(target.charset, bytes, n, dst, capacity - terminate, written)) {
        if (terminate)
            dst[written++] = 0;
        return static_cast<int>(written);
    }
    switch (target.charset) {
    case Charset::Utf8:
        decodeAll(decodeUtf8, bytes, n, out);
        break;
    case Charset::Gb18030:
        decodeAll(decodeGb18030, bytes, n, out);
        break;
    default:
#ifdef _WIN32
        if (!systemToWide(src, n, out))
#else
        if (!iconvToWide(target.codeset, src, n, out))
#endif
            return out.fail();
        break;
    }
    if (srcLen == -1)
        putUtf16(out, 0);
    return out.finish();
}

int wideToMultiByte(unsigned codePage, const tw_wchar_t *src, int srcLen, char *dst, int capacity) {
    NarrowOutput out(dst, capacity);
    Target target = resolve(codePage);
    if (!src || srcLen < -1 || target.charset == Charset::Unsupported)
        return out.fail();
    std::size_t n = srcLen == -1 ? std::char_traits<tw_wchar_t>::length(src) : static_cast<std::size_t>(srcLen);
    const bool terminate = srcLen == -1;
    std::size_t written;
    if (dst && capacity > 0 && (n > 0 || terminate) && target.charset == Charset::Utf8 &&
        encodeUtf8Simple(src, n, dst, capacity - terminate, written)) {
        if (terminate)
            dst[written++] = 0;
        return static_cast<int>(written);
    }
    switch (target.charset) {
    case Charset::Utf8:
        encodeAll(encodeUtf8, src, n, out);
        break;
    case Charset::Gb18030:
        encodeAll(encodeGb18030, src, n, out);
        break;
    default:
#ifdef _WIN32
        if (!systemFromWide(src, n, out))
#else
        if (!iconvFromWide(target.codeset, src, n, out))
#endif
            return out.fail();
        break;
    }
    if (srcLen == -1) {
        const char terminator = 0;
        out.put(&terminator, 1);
    }
    return out.finish();
}

std::size_t wholeCharPrefix(unsigned codePage, const char *src, std::size_t maxLen) {
    Decoder decode;
    switch (resolve(codePage).charset) {
    case Charset::Utf8:
        decode = decodeUtf8;
        break;
    case Charset::Gb18030:
        decode = decodeGb18030;
        break;
    default:
        return maxLen;
    }
    if (!src)
        return 0;
    auto bytes = reinterpret_cast<const unsigned char *>(src);
    std::size_t length = 0;
    while (length < maxLen) {
        Decoded d = decode(bytes + length, maxLen - length);
        // A character that the cut would split ends the prefix.
        if (d.incomplete)
            break;
        length += d.length;
    }
    return length;
}

}  // namespace tarnwell
