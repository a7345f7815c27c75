// The command line as wide text, the program name first.
#pragma once

#include "wide_text.h"

#include <vector>

namespace quillet {

std::vector<tarnwell::WideString> WideArguments(int argc, char **argv);

}  // namespace quillet
