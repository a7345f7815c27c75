// What `tarnwell-site corrections list` prints: one stored correction a line.
#pragma once

#include "corrections_store.h"

#include <string>

namespace site {

// id, status, received, sender, start, end, country, local, note, separated
// by tabs and ended by LF; each field with its control characters escaped,
// so a note cannot print a line that looks like another row.
std::string CorrectionListLine(const StoredCorrection &row);

}  // namespace site
