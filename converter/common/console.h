// Where the converter speaks to its user: progress on one stream, warnings
// and errors on the other, each message under the program's name.
#pragma once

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

}  // namespace tarnwell
