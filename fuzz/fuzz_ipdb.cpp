// An IPDB file of any content, checked as the loader checks it and, when
// accepted, searched as IPv4 and as IPv6 with and without its tables, which
// must not change an answer.
#include "fuzz_support.h"
#include "ipdb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> image(data, data + size);
    image.resize(size + tarnwell::kIpdbPadding);
    if (tarnwell::CheckIpdbImage(image) != tarnwell::LoadCheck::kPassed)
        return 0;
    auto tables4 = tarnwell::BuildLodeTablesV4(image);
    auto tables6 = tarnwell::BuildLodeTablesV6(image);
    // Twice over: the second round answers from what the first one kept.
    for (int round = 0; round < 2; ++round) {
        for (uint64_t address : fuzzing::addresses(data, size)) {
            const auto ip = static_cast<uint32_t>(address);
            fuzzing::expectSameAnswers(
                [&](AddressRecordW *r) { return tarnwell::LookupLodeV4(ip, r, image, tables4); },
                [&](AddressRecordW *r) { return tarnwell::LookupLodeV4(ip, r, image); });
            fuzzing::expectSameAnswers(
                [&](AddressRecordW *r) { return tarnwell::LookupLodeV6({0, address}, r, image, tables6); },
                [&](AddressRecordW *r) { return tarnwell::LookupLodeV6({0, address}, r, image); });
        }
    }
    return 0;
}
