// A QQWry.dat of any content: header check, search with and without the
// image's tables (which must not change an answer, also when the store of
// kept answers is too small for them all), and the record reading the
// converter shares, for every entry of a small index.
#include "fuzz_support.h"
#include "qqwry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const tarnwell::Image image(data, size);
    tarnwell::QQWryIndex index;
    if (tarnwell::ReadQQWryIndex(image, index) != tarnwell::LoadCheck::kPassed)
        return 0;
    auto tables = tarnwell::BuildQQWryTables(image);
    // The plain search into a store too small for most answers.
    tarnwell::LookupTables tight;
    tight.answers = tarnwell::AnswerTable(index.count, fuzzing::kTightStore, tarnwell::ByteTexts::kKeptWide);
    // The entries' own starts reach their records, shared or not.
    auto addresses = fuzzing::addresses(data, size);
    for (uint32_t i = 0; i < index.count && i < 256; ++i) {
        const uint32_t start = tarnwell::QQWryEntryAt(image, index, i).start;
        addresses.insert(addresses.end(), {start, start - 1u});
    }
    // Twice over: the second round answers from what the first one kept.
    for (int round = 0; round < 2; ++round) {
        for (uint64_t address : addresses) {
            const auto ip = static_cast<uint32_t>(address);
            for (auto *t : {&tables, &tight})
                fuzzing::expectSameAnswers([&](AddressRecordW *r) { return tarnwell::LookupQQWry(image, ip, r, *t); },
                                           [&](AddressRecordW *r) { return tarnwell::LookupQQWry(image, ip, r); });
        }
    }
    tarnwell::QQWryTexts texts;
    for (uint32_t i = 0; i < index.count && i < 4096; ++i)
        tarnwell::ResolveQQWryRecord(image, tarnwell::QQWryEntryAt(image, index, i).recordOffset, texts);
    return 0;
}
