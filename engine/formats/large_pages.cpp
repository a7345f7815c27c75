#include "large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace tarnwell {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kPage = std::size_t{4} << 10;

std::size_t mappedLength(std::size_t bytes)
{
    return (bytes + kPage - 1) / kPage * kPage;
}

}  // namespace

void *AllocateLargeBlock(std::size_t bytes)
{
    if (bytes > SIZE_MAX - 2 * kHugePage)
        return nullptr;
    const std::size_t length = mappedLength(bytes);
    // Only whole aligned 2 MiB ranges can be backed by huge pages: map one
    // huge page more than needed and give back the unaligned ends.
    void *mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    const std::uintptr_t end = start + length + kHugePage;
    if (end > aligned + length)
        munmap(reinterpret_cast<void *>(aligned + length), end - (aligned + length));
    // Advice only: where the system has no huge pages to give, the block
    // works the same with ordinary ones. The part short of a whole huge page
    // at the end stays in ordinary pages, so that a block that is all written
    // holds no more memory than it asked for.
    if (const std::size_t whole = length / kHugePage * kHugePage; whole > 0)
        madvise(reinterpret_cast<void *>(aligned), whole, MADV_HUGEPAGE);
    return reinterpret_cast<void *>(aligned);
}

void FreeLargeBlock(void *block, std::size_t bytes)
{
    munmap(block, mappedLength(bytes));
}

}  // namespace tarnwell
