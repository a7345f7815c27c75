// Reading a database file whole, once the platform layer has opened it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace tarnwell {

// The content of the open `file` followed by `padding` zero bytes. False when
// it cannot be read whole or is 2 GiB or larger.
bool ReadWholeOpenFile(std::FILE *file, std::size_t padding, std::vector<uint8_t> &content);

}  // namespace tarnwell
