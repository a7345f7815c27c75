// What the site says about one address.
#pragma once

#include "answer_fields.h"
#include "ip_address.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace site {

struct Answer {
    tarnwell::IpAddress address;
    std::string country;  // UTF-8, as the engine gave it
    std::string local;
    // Whether a database of the family holds the address (the engine's
    // status): false for a range it lacks and for a family without one.
    bool found = false;
    // The two texts read into fields, as the database taken to have
    // answered writes them (see Locate); never null.
    std::shared_ptr<const tarnwell::AnswerFields> fields = std::make_shared<const tarnwell::AnswerFields>();
};

// One loaded database, as the window's version report shows it.
struct DatabaseRow {
    std::string file;
    std::uint64_t records = 0;
    std::string edition;
};

}  // namespace site
