// Reading a database file whole, once the platform layer has opened it.
#pragma once

#include "large_pages.h"

#include <cstddef>
#include <cstdio>

namespace tarnwell {

// The content of the open `file` followed by `padding` zero bytes. False when
// it cannot be read whole or is 2 GiB or larger.
bool ReadWholeOpenFile(std::FILE *file, std::size_t padding, ImageBytes &content);

}  // namespace tarnwell
