// What the codecs of the code-page conversions share: the output that takes
// whole characters, UTF-16 in and out, and the result of decoding one
// character.
#pragma once

#include "tarnwell.h"

#include <algorithm>
#include <climits>
#include <cstddef>

namespace tarnwell::codec {

inline constexpr char32_t kReplacement = 0xFFFD;
inline constexpr char kDefaultChar = '?';

inline bool inRange(unsigned char b, unsigned lo, unsigned hi)
{
    return b >= lo && b <= hi;
}

// Where the converted text goes: the caller's buffer, or nowhere when the call
// only asks for the size. Characters go in whole; once one does not fit,
// nothing more is written and the call fails.

template <typename Unit>
class Output {
public:
    Output(Unit *dst, int capacity)
        : dst_(capacity > 0 ? dst : nullptr), capacity_(dst_ ? static_cast<std::size_t>(capacity) : 0)
    {
    }

    bool full() const { return overflow_; }

    void put(const Unit *units, std::size_t n)
    {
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
    int finish()
    {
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

    int fail()
    {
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

inline void putUtf16(WideOutput &out, char32_t cp)
{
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

inline WideChar readUtf16(const tw_wchar_t *src, std::size_t n)
{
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

// The loops over a whole text, written once. Each codec instantiates them with
// its own one-character functions, in its own file, so that those inline into
// the loop: the converter runs them over whole files.
template <Decoded (*decode)(const unsigned char *, std::size_t)>
void decodeAll(const unsigned char *src, std::size_t n, WideOutput &out)
{
    while (n > 0 && !out.full()) {
        Decoded d = decode(src, n);
        putUtf16(out, d.codePoint);
        src += d.length;
        n -= d.length;
    }
}

// A character the code page lacks becomes kDefaultChar: `encode` returns 0 for it.
template <std::size_t (*encode)(char32_t, char *)>
void encodeAll(const tw_wchar_t *src, std::size_t n, NarrowOutput &out)
{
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

// The longest prefix of src[0, maxLen) that ends on a character boundary.
template <Decoded (*decode)(const unsigned char *, std::size_t)>
std::size_t wholeCharPrefixOf(const unsigned char *src, std::size_t maxLen)
{
    std::size_t length = 0;
    while (length < maxLen) {
        Decoded d = decode(src + length, maxLen - length);
        // A character that the cut would split ends the prefix.
        if (d.incomplete)
            break;
        length += d.length;
    }
    return length;
}

}  // namespace tarnwell::codec
