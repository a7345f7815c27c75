// Every address answered as the engine answers it with the databases of the
// current folder. The folder's files cut each family's space into pieces
// (where a range of any file the engine reads begins); the engine itself is
// asked once per piece, so the export equals its answers by construction.
#pragma once

#include "file_system.h"
#include "mmdb_data.h"
#include "mmdb_tree.h"

#include <string>
#include <vector>

namespace tarnwell {

struct FolderAnswers {
    std::vector<TreePiece> ipv4;         // over the 32 bits of IPv4
    std::vector<TreePiece> ipv6;         // over the /64 prefixes of IPv6
    std::vector<std::string> files;      // the files read, as the folder names them
    std::vector<std::string> databases;  // the databases that answer, in the engine's order
    std::vector<std::string> refused;    // files there that the engine would not load, and why
    uint64_t answered = 0;               // pieces with a record
    uint64_t unanswered = 0;             // pieces the engine finds nothing for
    uint64_t unknown = 0;  // pieces a database answers "未知数据", as for an address no database knows
};

// The database files the export reads, in the order it reads them.
std::vector<std::string> ExportedDatabases();

// Loads the folder's databases into the engine (every slot: those absent are
// left empty) and puts the record of each piece's answer into `data`. A
// family without a database has no record at all: its "未知数据" is never
// written, nor the same answer where a database gives it for a gap. A file the engine refuses is left out as the engine
// leaves it out. False, with `error`, when a file is there but cannot be read.
bool AnswerFolder(FileSystem &fs, MmdbDataSection &data, FolderAnswers &answers, std::string &error);

}  // namespace tarnwell
