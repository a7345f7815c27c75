// An IPDB file of any content, checked as the loader checks it and, when
// accepted, searched as IPv4 and as IPv6 with and without its prefix table.
#include "fuzz_support.h"
#include "ipdb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> image(data, data + size);
    image.resize(size + tarnwell::kIpdbPadding);
    if (!tarnwell::CheckIpdbImage(image))
        return 0;
    const auto table4 = tarnwell::BuildLodeTableV4(image);
    const auto table6 = tarnwell::BuildLodeTableV6(image);
    fuzzing::Result result;
    for (uint64_t address : fuzzing::addresses(data, size)) {
        tarnwell::LookupLodeV4(static_cast<uint32_t>(address), &result.record, image, table4);
        tarnwell::LookupLodeV4(static_cast<uint32_t>(address), &result.record, image);
        tarnwell::LookupLodeV6({0, address}, &result.record, image, table6);
        tarnwell::LookupLodeV6({0, address}, &result.record, image);
    }
    return 0;
}
