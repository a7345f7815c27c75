// A QQWry.dat of any content: header check, search, and the record reading
// the converter shares, for every entry of a small index.
#include "fuzz_support.h"
#include "qqwry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const tarnwell::Image image(data, size);
    tarnwell::QQWryIndex index;
    if (!tarnwell::ReadQQWryIndex(image, index))
        return 0;
    const auto table = tarnwell::BuildQQWryTable(image);
    fuzzing::Result result;
    for (uint64_t address : fuzzing::addresses(data, size)) {
        tarnwell::LookupQQWry(image, static_cast<uint32_t>(address), &result.record, table);
        tarnwell::LookupQQWry(image, static_cast<uint32_t>(address), &result.record);
    }
    tarnwell::QQWryTexts texts;
    for (uint32_t i = 0; i < index.count && i < 4096; ++i)
        tarnwell::ResolveQQWryRecord(image, tarnwell::QQWryEntryAt(image, index, i).recordOffset, texts);
    return 0;
}
