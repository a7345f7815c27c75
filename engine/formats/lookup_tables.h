// What a load builds beside an image so that its lookups run faster: its keys
// as a range index whose leaves keep each entry's answer place, and the
// answers that lookups have converted. Empty tables give the same answers the
// slow way. Lookups share the tables with no lock: the keys never change once
// built, and answers are kept as answer_table.h says.
#pragma once

#include "answer_table.h"
#include "range_search.h"
#include "record_text.h"

#include <string_view>

namespace tarnwell {

struct LookupTables {
    RangeIndex<uint32_t> keys32;  // an IPv4 file's
    RangeIndex<uint64_t> keys64;  // Sixlode.db's: the upper halves
    AnswerTable answers;

    template <class Key>
    RangeIndex<Key> &index()
    {
        if constexpr (sizeof(Key) == sizeof(uint32_t))
            return keys32;
        else
            return keys64;
    }
};

// The entry holding `address`: through the index when it is sorted, else by
// `searchPlain(entry)`, the plain search over the image's keys. A sorted index
// needs nothing of the image to find an entry, nor to answer it once its answer
// is kept.
template <class Key, class SearchPlain>
bool FindEntry(const RangeIndex<Key> &index, Key address, SearchPlain searchPlain, uint64_t &entry)
{
    return index.sorted() ? index.search(address, entry) : searchPlain(entry);
}

// The answer of an entry whose record is `record` and whose answer place is
// `place` (null without an index): the kept one, or the two texts that
// readTexts(country, local) finds, converted from `codePage` and kept. False,
// with `result` untouched, when the texts cannot be read.
template <class ReadTexts>
bool StoreAnswer(AnswerTable &answers, AnswerPlace *place, uint64_t record, unsigned codePage, ReadTexts readTexts,
                 AddressRecordW *result)
{
    AnswerPlace kept = answers.findRecord(record);
    if (kept != 0) {
        answers.copyOut(kept, result);
    } else {
        std::string_view country, local;
        if (!readTexts(country, local))
            return false;
        StoreText(codePage, country, result->country);
        StoreText(codePage, local, result->local);
        kept = answers.keep(record, result);
    }
    if (place && kept != 0)
        PublishPlace(*place, kept);
    return true;
}

// The answer kept for an entry, when its index has one.
inline bool FindKeptAnswer(const AnswerTable &answers, AnswerPlace *place, AddressRecordW *result)
{
    if (!place)
        return false;
    const AnswerPlace kept = LoadPlace(*place);
    if (kept == 0)
        return false;
    answers.copyOut(kept, result);
    return true;
}

}  // namespace tarnwell
