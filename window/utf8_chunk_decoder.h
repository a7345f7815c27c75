// Decoding of an HTTP answer that arrives in chunks of UTF-8.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

namespace ostrel {

// Decodes one chunk. `decoder` is a UTF-8 decoder that lives for one answer:
// it keeps the bytes of a character cut off at the end of a chunk and joins
// them with the start of the next, so a split character comes out whole. The
// site may put a byte order mark before any chunk; one at the start of the
// chunk's text is dropped.
QString DecodeUtf8Chunk(QStringDecoder &decoder, QByteArrayView chunk);

}  // namespace ostrel
