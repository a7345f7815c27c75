// The head of an answer, its status line and header fields, written as one
// text. Beast's writer sends every field as several pieces (a dozen buffers
// gathered for each answer) from fields allocated one by one; the site's
// answers are small and made whole, so one text that the connection keeps
// and writes over for each answer goes out with the body in one call.
#pragma once

#include "request_handler.h"

#include <string>
#include <string_view>

namespace site {

struct ResponseHead {
    std::string_view date;  // the Date header's value
    // The connection closes after this answer ("Connection: close").
    bool close = false;
    // An HTTP/1.0 client keeps its connection only when told so.
    bool sayKeepAlive = false;
};

// Writes into `head` (emptied first; its room is kept) the status line and
// fields of `reply`: Date, Connection, Content-Type, X-Content-Type-Options,
// the reply's own headers, then Content-Length of its body, and the blank
// line that ends the head.
void WriteResponseHead(std::string &head, const Reply &reply, const ResponseHead &how);

}  // namespace site
