// A whole MaxMind DB file (format 2.0, an IPv6 tree): the search tree, the
// 16 zero bytes that end it, the data section, and the metadata behind its
// marker.
#pragma once

#include "folder_answers.h"
#include "mmdb_data.h"

#include <cstdint>
#include <string>

namespace tarnwell {

struct MmdbFileSummary {
    uint32_t nodeCount = 0;
    uint16_t recordSize = 0;
    uint64_t dataBytes = 0;
};

// The file of the folder's answers, whose records `data` holds. False when
// the tree and the data are too large for the format's 32-bit records.
bool WriteMmdbFile(const FolderAnswers &answers, const MmdbDataSection &data, uint64_t buildEpoch, std::string &file,
                   MmdbFileSummary &summary);

}  // namespace tarnwell
