// The converter's three stages, run in this order on files of the current
// directory: qqwry.dat to the range list "out-qqwry.txt", that list from
// GB18030 to UTF-8, and the list with "verqqwry.txt" to "qqwry.db".
#pragma once

#include "console.h"
#include "converter_files.h"
#include "file_system.h"

#include <functional>
#include <string>

namespace tarnwell {

// Each stage returns false, after saying why on `err`, when it could not do
// its work. A stage reads what an earlier one staged and stages what it
// writes; nothing reaches its own name before the run commits.
bool convertDatToTxt(StagedFiles &files, Console &console);
bool convertAnsiToUtf8(StagedFiles &files, Console &console);
// `output` names the database; empty: qqwry.db.
bool convertTxtToDb(StagedFiles &files, Console &console, const std::string &output = {});

// What a run may do to the UTF-8 range list between the second stage and the
// third; false, after saying why, when it cannot.
using ListRewrite = std::function<bool(std::string &list, Console &console)>;

// The three stages in a row, stopping at the first that fails, and then the
// files they wrote renamed into place; false, after saying why, when a stage
// or the renaming failed. A failed run replaces no file. With `rewrite`, the list the third
// stage reads (and out-qqwry.txt) is the rewritten one.
bool convertDatToDb(FileSystem &fs, Console &console, const ListRewrite &rewrite = {}, const std::string &output = {});

}  // namespace tarnwell
