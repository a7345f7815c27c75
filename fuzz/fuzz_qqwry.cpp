// A QQWry.dat of any content: header check, search with and without the
// image's tables (which must not change an answer), and the record reading
// the converter shares, for every entry of a small index.
#include "fuzz_support.h"
#include "qqwry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const tarnwell::Image image(data, size);
    tarnwell::QQWryIndex index;
    if (tarnwell::ReadQQWryIndex(image, index) != tarnwell::LoadCheck::kPassed)
        return 0;
    auto tables = tarnwell::BuildQQWryTables(image);
    // Twice over: the second round answers from what the first one kept.
    for (int round = 0; round < 2; ++round) {
        for (uint64_t address : fuzzing::addresses(data, size)) {
            const auto ip = static_cast<uint32_t>(address);
            fuzzing::expectSameAnswers(
                [&](AddressRecordW *r) { return tarnwell::LookupQQWry(image, ip, r, tables); },
                [&](AddressRecordW *r) { return tarnwell::LookupQQWry(image, ip, r); });
        }
    }
    tarnwell::QQWryTexts texts;
    for (uint32_t i = 0; i < index.count && i < 4096; ++i)
        tarnwell::ResolveQQWryRecord(image, tarnwell::QQWryEntryAt(image, index, i).recordOffset, texts);
    return 0;
}
