// The special-purpose address blocks: addresses that belong to no network
// anywhere (loopback, private, link-local, documentation, multicast, ...),
// answered as the IPv4 data words them, whatever a published list says.
#pragma once

#include "range_list.h"

#include <span>

namespace tarnwell {

struct SpecialBlock {
    const char *network;  // "address/length"
    const char *country;  // UTF-8, as QQWry.dat words such addresses
    const char *local;
    const char *purpose;  // the registry's name for the block, for readers of the table
};

// Both families' blocks, in one table.
extern const std::span<const SpecialBlock> kSpecialBlocks;

// Lays the blocks of the lists' family over both lists: where a block
// reaches, the country list gives its country text and the local list its
// local text, whatever they said there.
void LaySpecialBlocks(RangeList &country, RangeList &local);

}  // namespace tarnwell
