// The converter's three stages, run in this order on files of the current
// directory: qqwry.dat to the range list "out-qqwry.txt", that list from
// GB18030 to UTF-8, and the list with "verqqwry.txt" to "qqwry.db".
#pragma once

#include "file_system.h"

#include <ostream>
#include <string>

namespace tarnwell {

// Progress lines go to `out`; warnings and errors, each naming its file, to `err`.
struct Console {
    std::ostream &out;
    std::ostream &err;

    // Both flush the progress first, so that a message stands after the line
    // it concerns when the two streams share a terminal.
    bool fail(const std::string &message)
    {
        out.flush();
        err << "dbconvert: " << message << '\n';
        return false;
    }
    void warn(const std::string &message)
    {
        out.flush();
        err << "dbconvert: warning: " << message << '\n';
    }
};

// Each stage returns false, after saying why on `err`, when it could not do
// its work; the file it writes then keeps its earlier content.
bool convertDatToTxt(FileSystem &fs, Console &console);
bool convertAnsiToUtf8(FileSystem &fs, Console &console);
bool convertTxtToDb(FileSystem &fs, Console &console);

// The three stages in a row, stopping at the first that fails; returns the
// exit status of the program.
int RunConverter(FileSystem &fs, Console &console);

}  // namespace tarnwell
