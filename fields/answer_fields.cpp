#include "answer_fields.h"

#include "network_reading.h"
#include "place_reading.h"
#include "tarnwell.h"

namespace tarnwell {

AnswerFields ReadAnswerFields(std::string_view countryText, std::string_view localText, uint32_t database)
{
    AnswerFields fields;
    fields.countryText = countryText;
    fields.localText = localText;
    ReadPlace(countryText, fields);
    // Only the databases built from the range lists write AS numbers.
    ReadNetwork(localText, (database & (DB_SIXLODE | DB_QQWRY_DB)) != 0, fields);
    return fields;
}

}  // namespace tarnwell
