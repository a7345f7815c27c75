/*
 * Decodes first, then strips one leading U+FEFF, since the mark's bytes may straddle chunks.
 */
#include "utf8_chunk_decoder.h"

namespace ostrel {

QString DecodeUtf8Chunk(QStringDecoder &decoder, QByteArrayView chunk)
{
    QString text = decoder.decode(chunk);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

}  // namespace ostrel
