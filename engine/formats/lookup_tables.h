// What a load builds beside an image so that its lookups run faster: where
// each key prefix begins in a sorted index, and a cache of converted answers.
// Empty tables give the same answers the slow way.
#pragma once

#include "answer_cache.h"
#include "range_search.h"
#include "record_text.h"

#include <string_view>

namespace tarnwell {

struct LookupTables {
    PrefixTable prefixes;
    AnswerCache answers;
};

// The kept answer of the range that holds the address's whole prefix, when
// the tables know that range and have kept its answer: no search needed.
inline bool FindWholePrefixAnswer(const LookupTables &tables, uint64_t address, AddressRecordW *result)
{
    uint64_t key;
    return wholePrefixAnswer(tables.prefixes, address, key) && tables.answers.find(key, result);
}

// The answer that `key` identifies: the kept one, or the two texts that
// readTexts(country, local) finds, converted from `codePage` and kept. False,
// with `result` untouched, when the texts cannot be read.
template <class ReadTexts>
bool StoreAnswer(LookupTables &tables, uint64_t key, unsigned codePage, ReadTexts readTexts, AddressRecordW *result)
{
    if (tables.answers.find(key, result))
        return true;
    std::string_view country, local;
    if (!readTexts(country, local))
        return false;
    StoreText(codePage, country, result->country);
    StoreText(codePage, local, result->local);
    tables.answers.keep(key, result);
    return true;
}

}  // namespace tarnwell
