// One list's ranges laid onto another's: the special-purpose blocks, which
// answer whatever the lists say about them, and a second country list, which
// answers where the first says nothing or only more broadly.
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

struct FillSummary {
    uint64_t narrower = 0;  // rows of the fill list that won addresses of a wider row of the list
    uint64_t filling = 0;   // rows of the fill list that won only addresses the list leaves out
};

// Lays a second country list onto `list`, the most specific allocation
// winning. A registry's wide row may stand for its whole block while the
// networks inside it lie in other countries, and a list that has flattened
// its nesting keeps only the stretches of that row between the networks it
// knows. So the rows of both lists are settled together, narrowest first: at
// every address the narrowest row that holds it answers, and of rows as
// narrow, the list's. A row of `fill` as wide as the list's rows it meets, or
// wider, thus only fills the addresses `list` leaves out.
FillSummary LayFillList(RangeList &list, const RangeList &fill);

}  // namespace tarnwell
