#include "response_head.h"

#include <boost/beast/http/status.hpp>

#include <charconv>
#include <cstring>

namespace site {

namespace {

// The head's pieces in order, each given to `put`; the fixed ones joined,
// so that an answer's head is a couple of dozen copies.
template <typename Put>
void EachPiece(const Reply &reply, const ResponseHead &how, std::string_view status, std::string_view length, Put put)
{
    namespace http = boost::beast::http;
    const auto reason = http::obsolete_reason(http::int_to_status(reply.status));
    put("HTTP/1.1 ");
    put(status);
    put(" ");
    put({reason.data(), reason.size()});
    put("\r\nDate: ");
    put(how.date);
    if (how.close)
        put("\r\nConnection: close");
    else if (how.sayKeepAlive)
        put("\r\nConnection: keep-alive");
    put("\r\nContent-Type: ");
    put(reply.contentType);
    put("\r\nX-Content-Type-Options: nosniff");
    for (const auto &[name, value] : reply.headers) {
        put("\r\n");
        put(name);
        put(": ");
        put(value);
    }
    put("\r\nContent-Length: ");
    put(length);
    put("\r\n\r\n");
}

}  // namespace

void WriteResponseHead(std::string &head, const Reply &reply, const ResponseHead &how)
{
    char status[24];
    char length[24];
    const std::string_view statusText(status, std::to_chars(status, status + sizeof status, reply.status).ptr - status);
    const std::string_view lengthText(length,
                                      std::to_chars(length, length + sizeof length, reply.body.size()).ptr - length);
    // Measured, then copied into place: appended piece by piece, each
    // append's check of the room cost more than the copy.
    std::size_t size = 0;
    EachPiece(reply, how, statusText, lengthText, [&size](std::string_view piece) { size += piece.size(); });
    head.resize(size);
    char *at = head.data();
    EachPiece(reply, how, statusText, lengthText, [&at](std::string_view piece) {
        std::memcpy(at, piece.data(), piece.size());
        at += piece.size();
    });
}

}  // namespace site
