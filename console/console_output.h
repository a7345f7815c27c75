// Where Quillet's wide text goes: standard output, in a form the reader of
// the console, file or pipe at the other end can read.
#pragma once

#include "wide_text.h"

namespace quillet {

void print(tarnwell::WideStringView text);

}  // namespace quillet
