#include "hand_cursor.h"

#include <QBitmap>
#include <QImage>

#include <array>
#include <cstring>

namespace ostrel {
namespace {

constexpr int cursorSize = 32;
constexpr int hotX = 5;
constexpr int hotY = 0;

// '#' black, 'o' white, anything else transparent; rows and columns not
// drawn are transparent. The index finger's tip is the hot spot.
constexpr std::array<const char *, 20> handImage{
    ".....##",
    "....#oo#",
    "....#oo#",
    "....#oo#",
    "....#oo#",
    "....#oo###",
    "....#oo#oo###",
    "....#oo#oo#oo##",
    "....#oo#oo#oo#o#",
    ".##.#oo#oo#oo#o#",
    "#oo##oo#oo#oo#o#",
    "#ooo#oooooooooo#",
    ".#ooooooooooooo#",
    "..#oooooooooooo#",
    "..#oooooooooooo#",
    "...#ooooooooooo#",
    "...#oooooooooo#",
    "....#ooooooooo#",
    "....#ooooooooo#",
    "....###########",
};

}  // namespace

QCursor HandCursor()
{
    // A cursor is drawn from two bitmaps: black where both bits are set,
    // white where only the mask bit is, transparent where neither is.
    QImage pixels(cursorSize, cursorSize, QImage::Format_RGB32);
    QImage mask(cursorSize, cursorSize, QImage::Format_RGB32);
    pixels.fill(Qt::white);
    mask.fill(Qt::white);
    for (int y = 0; y < static_cast<int>(handImage.size()); ++y) {
        const char *row = handImage[y];
        for (int x = 0; x < static_cast<int>(std::strlen(row)) && x < cursorSize; ++x) {
            if (row[x] == '#' || row[x] == 'o')
                mask.setPixelColor(x, y, Qt::black);
            if (row[x] == '#')
                pixels.setPixelColor(x, y, Qt::black);
        }
    }
    const auto monochrome = Qt::ThresholdDither | Qt::MonoOnly;
    return QCursor(QBitmap::fromImage(pixels, monochrome), QBitmap::fromImage(mask, monochrome), hotX, hotY);
}

}  // namespace ostrel
