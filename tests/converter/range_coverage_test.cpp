// The settling of overlapping ranges against a plain reading of its rule, on
// small stretches of addresses where every address can be counted: each
// address belongs to the first range given that covers it, a range's pieces
// are the runs of addresses it was given, and what give() reports follows.
// The stretches lie at the bottom and at the top of the key space, and for
// wide keys across the carry between their halves.
#include "range_coverage.h"
#include "ip_address.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <tuple>
#include <vector>

namespace {

using tarnwell::Given;
using tarnwell::IpAddress;

constexpr int kSpace = 40;  // addresses in a stretch

template <class Key>
void checkAgainstCountedAddresses(const std::function<Key(int)> &address)
{
    std::mt19937 random(20);
    for (int round = 0; round < 3000; ++round) {
        tarnwell::RangeCoverage<Key, int> coverage;
        std::vector<int> owner(kSpace, -1);
        const int ranges = 1 + static_cast<int>(random() % 12);
        for (int r = 0; r < ranges; ++r) {
            // Short ranges most of the time, so that they meet and nest often.
            const int start = static_cast<int>(random() % kSpace);
            const int end = random() % 4 == 0 ? static_cast<int>(random() % kSpace)
                                              : std::min(kSpace - 1, start + static_cast<int>(random() % 6));
            int free = 0;
            for (int a = start; a <= end; ++a)
                if (owner[a] < 0) {
                    owner[a] = r;
                    ++free;
                }
            const Given expected = free == 0 ? Given::Nothing : free == end - start + 1 ? Given::Whole : Given::Part;
            ASSERT_EQ(coverage.give(address(start), address(end), r), expected) << "round " << round << " range " << r;
        }
        std::vector<std::tuple<Key, Key, int>> expected;
        for (int a = 0; a < kSpace; ++a) {
            if (owner[a] < 0)
                continue;
            if (a > 0 && owner[a - 1] == owner[a])
                std::get<1>(expected.back()) = address(a);
            else
                expected.emplace_back(address(a), address(a), owner[a]);
        }
        std::vector<std::tuple<Key, Key, int>> pieces;
        for (const auto &[start, piece] : coverage.pieces())
            pieces.emplace_back(start, piece.last, piece.record);
        ASSERT_EQ(pieces, expected) << "round " << round;
    }
}

TEST(RangeCoverage, EveryAddressGoesToTheFirstRangeThatCoversIt)
{
    checkAgainstCountedAddresses<uint32_t>([](int i) { return static_cast<uint32_t>(i); });
    checkAgainstCountedAddresses<uint32_t>([](int i) { return static_cast<uint32_t>(0xFFFFFFFF - kSpace + 1 + i); });
    checkAgainstCountedAddresses<IpAddress>([](int i) { return IpAddress::V6(0, static_cast<uint64_t>(i)); });
    checkAgainstCountedAddresses<IpAddress>(
        [](int i) {  // the stretch's middle is where the low half carries into the high one
            const uint64_t low = ~uint64_t{0} - kSpace / 2 + 1 + static_cast<uint64_t>(i);
            return IpAddress::V6(i >= kSpace / 2 ? 8u : 7u, low);
        });
    checkAgainstCountedAddresses<IpAddress>(
        [](int i) { return IpAddress::V6(~uint64_t{0}, ~uint64_t{0} - kSpace + 1 + static_cast<uint64_t>(i)); });
}

}  // namespace
