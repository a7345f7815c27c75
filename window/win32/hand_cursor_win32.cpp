#include "hand_cursor_win32.h"

#include "hand_cursor_image.h"

#include <array>
#include <cstring>

namespace ostrel {

HCURSOR CreateHandCursor(HINSTANCE instance)
{
    // Two one-bit planes, rows of 4 bytes: where the AND bit is clear the XOR
    // bit gives black (0) or white (1); where it is set the screen shows.
    constexpr int rowBytes = handCursorSize / 8;
    std::array<BYTE, rowBytes * handCursorSize> andPlane;
    std::array<BYTE, rowBytes * handCursorSize> xorPlane{};
    andPlane.fill(0xFF);
    for (int y = 0; y < static_cast<int>(handCursorImage.size()); ++y) {
        const char *row = handCursorImage[y];
        for (int x = 0; x < static_cast<int>(std::strlen(row)) && x < handCursorSize; ++x) {
            const BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
            BYTE &andByte = andPlane[y * rowBytes + x / 8];
            BYTE &xorByte = xorPlane[y * rowBytes + x / 8];
            if (row[x] == '#' || row[x] == 'o')
                andByte = static_cast<BYTE>(andByte & ~bit);
            if (row[x] == 'o')
                xorByte = static_cast<BYTE>(xorByte | bit);
        }
    }
    return CreateCursor(instance, handCursorHotX, handCursorHotY, handCursorSize, handCursorSize, andPlane.data(),
                        xorPlane.data());
}

}  // namespace ostrel
