// What the site says about one address.
#pragma once

#include "answer_fields.h"
#include "ip_address.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace site {

// What an answer's two texts give: their fields, and the texts with the
// fields as /json writes them (from "country" to "as_name"). Made once for
// the answers a thread met lately (fields_cache.h), since answers recur.
struct ReadAnswer {
    tarnwell::AnswerFields fields;
    std::string json;
};

struct Answer {
    tarnwell::IpAddress address;
    std::string country;  // UTF-8, as the engine gave it
    std::string local;
    // Whether a database of the family holds the address (the engine's
    // status): false for a range it lacks and for a family without one.
    bool found = false;
    // The two texts read, as the database taken to have answered writes
    // them; set by Locate, never null.
    std::shared_ptr<const ReadAnswer> read;
};

// One loaded database, as the window's version report shows it.
struct DatabaseRow {
    std::string file;
    std::uint64_t records = 0;
    std::string edition;
};

}  // namespace site
