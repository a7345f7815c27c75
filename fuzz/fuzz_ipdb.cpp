// An IPDB file of any content, checked as the loader checks it and, when
// accepted, searched as IPv4 and as IPv6 with and without its tables, which
// must not change an answer, also when the store of kept answers is too small
// for them all.
#include "fuzz_support.h"
#include "ipdb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> image(data, data + size);
    image.resize(size + tarnwell::kIpdbPadding);
    if (tarnwell::CheckIpdbImage(image) != tarnwell::LoadCheck::kPassed)
        return 0;
    // A checked image with entries has a layout; an empty one may not.
    tarnwell::IpdbLayout layout{};
    tarnwell::ReadIpdbLayout(image, layout);
    const uint64_t count = layout.recordCount;
    auto tables4 = tarnwell::BuildLodeTablesV4(image);
    auto tables6 = tarnwell::BuildLodeTablesV6(image);
    // The plain search into a store too small for most answers.
    tarnwell::LookupTables tight4, tight6;
    tight4.answers = tarnwell::AnswerTable(count, fuzzing::kTightStore, tarnwell::ByteTexts::kKeptWide);
    tight6.answers = tarnwell::AnswerTable(count, fuzzing::kTightStore, tarnwell::ByteTexts::kKeptAsBytes);
    // The entries' own keys, read as either width, reach their records.
    auto addresses = fuzzing::addresses(data, size);
    for (uint64_t k = 0; k < count && k < 256; ++k) {
        uint64_t key = 0;
        if (tarnwell::readLe(image, tarnwell::IpdbEntryAt(layout, k), 8, key))
            addresses.insert(addresses.end(), {key, key & 0xFFFFFFFF, (key & 0xFFFFFFFF) - 1});
    }
    // Twice over: the second round answers from what the first one kept.
    for (int round = 0; round < 2; ++round) {
        for (uint64_t address : addresses) {
            const auto ip = static_cast<uint32_t>(address);
            for (auto *t : {&tables4, &tight4})
                fuzzing::expectSameAnswers([&](AddressRecordW *r) { return tarnwell::LookupLodeV4(ip, r, image, *t); },
                                           [&](AddressRecordW *r) { return tarnwell::LookupLodeV4(ip, r, image); });
            for (auto *t : {&tables6, &tight6})
                fuzzing::expectSameAnswers(
                    [&](AddressRecordW *r) {
                        return tarnwell::LookupLodeV6({0, address}, r, image, *t);
                    },
                    [&](AddressRecordW *r) {
                        return tarnwell::LookupLodeV6({0, address}, r, image);
                    });
        }
    }
    return 0;
}
