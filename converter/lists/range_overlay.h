// One list's ranges laid onto another's: the special-purpose blocks, which
// answer whatever the lists say about them, and a second country list, which
// answers only where the first says nothing.
#pragma once

#include "range_list.h"

#include <cstdint>

namespace tarnwell {

enum class Precedence {
    Over,   // the laid ranges replace what the list says where they reach
    Under,  // the laid ranges take only the addresses the list leaves out
};

// Lays the pieces of `laid` onto `list`, each with its text, which joins the
// list's texts. Returns the number of pieces of `laid` that gave `list`
// addresses, whole or in part.
uint64_t LayRanges(RangeList &list, const RangeList &laid, Precedence precedence);

}  // namespace tarnwell
