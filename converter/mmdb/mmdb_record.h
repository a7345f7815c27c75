// The record the export writes for one answer of the engine.
#pragma once

#include "mmdb_value.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwell {

struct ExportAnswer {
    std::string country, local;  // the engine's two texts, UTF-8
    std::string_view database;   // the file that answered: "MyIP.dbf", "QQWry.db", ...
    uint32_t databaseBit;        // its DB_* bit (either of MyIP.dbf's two)
    std::string_view edition;    // that file's edition, as its version report shows it
};

// A map laid out as GeoIP2 City readers and GeoLite2 ASN readers look it up:
// `country`, `continent`, `subdivisions`, `city` where the texts name them,
// `autonomous_system_number` and `autonomous_system_organization` where the
// answer carries an AS; and under `tarnwell` the two texts exactly, the
// operator, the database that answered and its edition.
MmdbValue RecordOfAnswer(const ExportAnswer &answer);

}  // namespace tarnwell
