// The converter's three stages, run in this order on files of the current
// directory: qqwry.dat to the range list "out-qqwry.txt", that list from
// GB18030 to UTF-8, and the list with "verqqwry.txt" to "qqwry.db".
#pragma once

#include "console.h"
#include "file_system.h"

namespace tarnwell {

// Each stage returns false, after saying why on `err`, when it could not do
// its work; the file it writes then keeps its earlier content.
bool convertDatToTxt(FileSystem &fs, Console &console);
bool convertAnsiToUtf8(FileSystem &fs, Console &console);
bool convertTxtToDb(FileSystem &fs, Console &console);

// The three stages in a row, stopping at the first that fails; returns the
// exit status of the program.
int RunConverter(FileSystem &fs, Console &console);

}  // namespace tarnwell
