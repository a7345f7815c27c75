// The first stage's text: every range of a QQWry.dat image as one line of
// "STARTIP\tENDIP\tCOUNTRY\tLOCAL", texts in the bytes the image stores them in.
#pragma once

#include "image_reader.h"
#include "load_check.h"

#include <cstdint>
#include <string>

namespace tarnwell {

struct DumpSummary {
    uint32_t entries = 0;          // index entries in the image
    uint32_t unreadable = 0;       // entries whose record could not be read, listed with empty texts
    uint32_t firstUnreadable = 0;  // the first of them, counted from 0
    uint32_t cleanedTexts = 0;     // texts whose TAB, CR or LF became a blank
};

// Appends the column header and one CR LF line per index entry. Each range
// ends where the next entry starts and the last one at 255.255.255.255; the
// end addresses stored in the records are not used. Refused, with nothing
// appended, when the header is cut short, places the index outside the image
// or its last entry before its first.
LoadCheck DumpQQWry(Image image, std::string &text, DumpSummary &summary);

}  // namespace tarnwell
