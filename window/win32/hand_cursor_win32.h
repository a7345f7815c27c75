// The window's pointing-hand mouse pointer for its link line, as a system cursor.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace ostrel {

HCURSOR CreateHandCursor(HINSTANCE instance);

}  // namespace ostrel
