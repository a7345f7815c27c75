#include "mmdb_record.h"

namespace tarnwell {

MmdbValue RecordOfAnswer(const ExportAnswer &answer)
{
    // The texts are exactly the engine's, so that a reader of the file can
    // show what Tarnwell's own programs show.
    MmdbValue::Map own = {
        {"country", {answer.country}},
        {"local", {answer.local}},
        {"database", {std::string(answer.database)}},
        {"edition", {std::string(answer.edition)}},
    };
    return {MmdbValue::Map{{"tarnwell", {std::move(own)}}}};
}

}  // namespace tarnwell
