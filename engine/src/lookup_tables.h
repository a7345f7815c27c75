// What a load builds beside an image so that its lookups run faster: where
// each key prefix begins in a sorted index, and a cache of converted answers.
// Empty tables give the same answers the slow way.
#pragma once

#include "answer_cache.h"
#include "range_search.h"

namespace tarnwell {

struct LookupTables {
    PrefixTable prefixes;
    AnswerCache answers;
};

}  // namespace tarnwell
