#include "hand_cursor.h"

#include "hand_cursor_image.h"

#include <QBitmap>
#include <QImage>

#include <cstring>

namespace ostrel {

QCursor HandCursor()
{
    // A cursor is drawn from two bitmaps: black where both bits are set,
    // white where only the mask bit is, transparent where neither is.
    QImage pixels(handCursorSize, handCursorSize, QImage::Format_RGB32);
    QImage mask(handCursorSize, handCursorSize, QImage::Format_RGB32);
    pixels.fill(Qt::white);
    mask.fill(Qt::white);
    for (int y = 0; y < static_cast<int>(handCursorImage.size()); ++y) {
        const char *row = handCursorImage[y];
        for (int x = 0; x < static_cast<int>(std::strlen(row)) && x < handCursorSize; ++x) {
            if (row[x] == '#' || row[x] == 'o')
                mask.setPixelColor(x, y, Qt::black);
            if (row[x] == '#')
                pixels.setPixelColor(x, y, Qt::black);
        }
    }
    const auto monochrome = Qt::ThresholdDither | Qt::MonoOnly;
    return QCursor(QBitmap::fromImage(pixels, monochrome), QBitmap::fromImage(mask, monochrome), handCursorHotX,
                   handCursorHotY);
}

}  // namespace ostrel
