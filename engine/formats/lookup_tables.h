// What a load builds beside an image so that its lookups run faster: where
// each key prefix begins in a sorted index, and the answers of the entries
// that lookups have reached. Empty tables give the same answers the slow way.
#pragma once

#include "answer_table.h"
#include "range_search.h"
#include "record_text.h"

#include <string_view>

namespace tarnwell {

struct LookupTables {
    PrefixTable prefixes;
    AnswerTable answers;
};

// The answer of index entry `entry`, whose record is `record`: the kept one,
// or the two texts that readTexts(country, local) finds, converted from
// `codePage` and kept. False, with `result` untouched, when the texts cannot
// be read.
template <class ReadTexts>
bool StoreAnswer(LookupTables &tables, uint64_t entry, uint64_t record, unsigned codePage, ReadTexts readTexts,
                 AddressRecordW *result)
{
    if (tables.answers.findRecord(entry, record, result))
        return true;
    std::string_view country, local;
    if (!readTexts(country, local))
        return false;
    StoreText(codePage, country, result->country);
    StoreText(codePage, local, result->local);
    tables.answers.keep(entry, record, result);
    return true;
}

}  // namespace tarnwell
