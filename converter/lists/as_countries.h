// Countries for the networks that only the AS list names. The country lists
// leave a few announced pieces without a country, while the AS that
// announces them is placed elsewhere: such a piece takes its AS's country.
#pragma once

#include "range_list.h"

#include <cstdint>

namespace tarnwell {

// Gives each piece of `local` that `country` leaves out the country that
// `country` gives most of the other addresses of the same AS; a piece whose
// AS has no other address with a country stays without one. Returns the
// number of pieces given a country.
uint64_t GiveAsCountries(RangeList &country, const RangeList &local);

}  // namespace tarnwell
