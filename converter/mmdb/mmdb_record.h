// The record the export writes for one answer of the engine.
#pragma once

#include "mmdb_value.h"

#include <string>
#include <string_view>

namespace tarnwell {

struct ExportAnswer {
    std::string country, local;  // the engine's two texts, UTF-8
    std::string_view database;   // the file that answered: "MyIP.dbf", "QQWry.db", ...
    std::string_view edition;    // that file's edition, as its version report shows it
};

// A map that readers look up by path; Tarnwell's own texts under "tarnwell".
MmdbValue RecordOfAnswer(const ExportAnswer &answer);

}  // namespace tarnwell
