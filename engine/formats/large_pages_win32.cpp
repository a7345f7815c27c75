#include "large_pages.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace tarnwell {

// Large pages need a privilege that ordinary accounts lack; committed memory
// of the ordinary kind is zero-filled all the same.
void *AllocateLargeBlock(std::size_t bytes)
{
    return VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void FreeLargeBlock(void *block, std::size_t)
{
    VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace tarnwell
