#include "utf8_reencoding.h"

#include "codepage.h"

#include <vector>

namespace tarnwell {
namespace {

// The conversions count in int, and a whole dump in UTF-16 would double its
// size in memory; pieces of about this size keep both in bounds.
constexpr std::size_t kPieceBytes = 1 << 20;

// Where the piece starting at `bytes` should end: after the last line feed in
// reach, which never lies inside a GB18030 character, or else at the last
// character boundary in reach.
std::size_t pieceLength(std::string_view bytes)
{
    if (bytes.size() <= kPieceBytes)
        return bytes.size();
    const std::size_t lastLineFeed = bytes.substr(0, kPieceBytes).rfind('\n');
    if (lastLineFeed != std::string_view::npos)
        return lastLineFeed + 1;
    const std::size_t whole = wholeCharPrefix(CP_GB18030, bytes.data(), kPieceBytes);
    return whole > 0 ? whole : kPieceBytes;
}

}  // namespace

std::string ReencodeGb18030ToUtf8(std::string_view bytes)
{
    std::string utf8;
    utf8.reserve(bytes.size() + bytes.size() / 2);
    std::vector<tw_wchar_t> wide;
    while (!bytes.empty()) {
        const std::string_view piece = bytes.substr(0, pieceLength(bytes));
        bytes.remove_prefix(piece.size());
        const int pieceSize = static_cast<int>(piece.size());
        const int units = multiByteToWide(CP_GB18030, piece.data(), pieceSize, nullptr, 0);
        wide.resize(static_cast<std::size_t>(units));
        multiByteToWide(CP_GB18030, piece.data(), pieceSize, wide.data(), units);
        const int length = wideToMultiByte(CP_UTF8, wide.data(), units, nullptr, 0);
        const std::size_t at = utf8.size();
        utf8.resize(at + static_cast<std::size_t>(length));
        wideToMultiByte(CP_UTF8, wide.data(), units, utf8.data() + at, length);
    }
    return utf8;
}

}  // namespace tarnwell
