// The window's pointing-hand mouse pointer for its link line.
#pragma once

#include <QCursor>

namespace ostrel {

// 32 x 32, two colours, hot spot on the tip of the index finger (5, 0).
QCursor HandCursor();

}  // namespace ostrel
