// The picture of the window's pointing-hand mouse pointer for its link line.
#pragma once

#include <array>

namespace ostrel {

inline constexpr int handCursorSize = 32;
// The tip of the index finger.
inline constexpr int handCursorHotX = 5;
inline constexpr int handCursorHotY = 0;

// '#' black, 'o' white, anything else transparent; rows and columns not
// drawn are transparent.
inline constexpr std::array<const char *, 20> handCursorImage{
    ".....##",          "....#oo#",         "....#oo#",         "....#oo#",         "....#oo#",
    "....#oo###",       "....#oo#oo###",    "....#oo#oo#oo##",  "....#oo#oo#oo#o#", ".##.#oo#oo#oo#o#",
    "#oo##oo#oo#oo#o#", "#ooo#oooooooooo#", ".#ooooooooooooo#", "..#oooooooooooo#", "..#oooooooooooo#",
    "...#ooooooooooo#", "...#oooooooooo#",  "....#ooooooooo#",  "....#ooooooooo#",  "....###########",
};

}  // namespace ostrel
