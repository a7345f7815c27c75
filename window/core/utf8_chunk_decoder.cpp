#include "utf8_chunk_decoder.h"

#include <cstdint>

namespace ostrel {
namespace {

constexpr char16_t replacement = 0xFFFD;

// The length of the character that `lead` starts, and the range its second
// byte must lie in, which rules out overlong forms, surrogates and values
// past U+10FFFF. Length 0: `lead` starts no character.
struct LeadByte {
    int length;
    unsigned char secondLow, secondHigh;
};

LeadByte classify(unsigned char lead)
{
    if (lead < 0x80)
        return {1, 0, 0};
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2, 0x80, 0xBF};
    if (lead == 0xE0)
        return {3, 0xA0, 0xBF};
    if (lead == 0xED)
        return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF)
        return {3, 0x80, 0xBF};
    if (lead == 0xF0)
        return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3)
        return {4, 0x80, 0xBF};
    if (lead == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

void append(std::u16string &out, std::uint32_t code)
{
    if (code < 0x10000) {
        out.push_back(static_cast<char16_t>(code));
        return;
    }
    code -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
}

}  // namespace

std::u16string Utf8ChunkDecoder::DecodeUtf8Chunk(std::string_view chunk)
{
    const std::string bytes = pending + std::string(chunk);
    pending.clear();
    std::u16string text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const LeadByte kind = classify(lead);
        if (kind.length == 0) {
            text.push_back(replacement);
            ++i;
            continue;
        }
        std::uint32_t code = kind.length == 1 ? lead : lead & (0xFF >> (kind.length + 1));
        int taken = 1;
        bool broken = false;
        for (; taken < kind.length && i + taken < bytes.size(); ++taken) {
            const auto next = static_cast<unsigned char>(bytes[i + taken]);
            const unsigned char low = taken == 1 ? kind.secondLow : 0x80;
            const unsigned char high = taken == 1 ? kind.secondHigh : 0xBF;
            if (next < low || next > high) {
                broken = true;
                break;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (broken) {
            // The bytes so far were a character's start that went wrong; the
            // byte that broke it is read again as a start of its own.
            text.push_back(replacement);
            i += taken;
            continue;
        }
        if (taken < kind.length) {
            pending = bytes.substr(i);
            break;
        }
        append(text, code);
        i += taken;
    }
    if (!text.empty() && text.front() == 0xFEFF)
        text.erase(0, 1);
    return text;
}

}  // namespace ostrel
