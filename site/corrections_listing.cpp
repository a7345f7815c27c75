#include "corrections_listing.h"

#include "text_fields.h"

namespace site {

std::string CorrectionListLine(const StoredCorrection &row)
{
    std::string line = std::to_string(row.id);
    for (const std::string *field :
         {&row.status, &row.received, &row.client, &row.start, &row.end, &row.country, &row.local, &row.note})
        line.append(1, '\t').append(ControlsEscaped(*field));
    return line.append(1, '\n');
}

}  // namespace site
