// Decoding of an HTTP answer that arrives in chunks of UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace ostrel {

// Lives for one answer. The bytes of a character cut off at the end of a
// chunk are kept and joined with the start of the next, so a split character
// comes out whole. A byte that cannot start or continue a character gives one
// U+FFFD.
class Utf8ChunkDecoder {
public:
    // Decodes one chunk. The site may put a byte order mark before any chunk;
    // one at the start of the chunk's text is dropped.
    std::u16string DecodeUtf8Chunk(std::string_view chunk);

    // Forgets a character left incomplete, for a new answer.
    void reset() { pending.clear(); }

private:
    std::string pending;
};

}  // namespace ostrel
