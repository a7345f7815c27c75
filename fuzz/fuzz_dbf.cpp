// A MyIP.dbf of any content, loaded as the user-range table and searched for
// IPv4 and IPv6 addresses.
#include "fuzz_support.h"
#include "user_ranges.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tarnwell::UserRangeTable table;
    if (tarnwell::LoadUserRanges(tarnwell::Image(data, size), table) != tarnwell::LoadCheck::kPassed)
        return 0;
    fuzzing::Result result;
    for (uint64_t address : fuzzing::addresses(data, size)) {
        tarnwell::GetAddress(table, static_cast<uint32_t>(address), &result.record);
        tarnwell::GetAddress(table, Ipv6Address{0, address}, &result.record);
    }
    return 0;
}
