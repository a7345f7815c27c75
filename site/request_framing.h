// How a request's head frames its body (RFC 9112, sections 6 and 3.2): the
// checks the HTTP library (Boost.Beast) leaves to the application, which
// reads a header name that is no token, a length that is no number and two
// different lengths as unreadable itself. A request whose body
// length two parties could read differently is refused and its connection
// closed, so that nothing after it can pass for a request of its own.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

namespace site {

struct FramingCheck {
    unsigned status = 0;  // 0: framed soundly; else 400 or 501
    std::string_view reason;
};

// `headers` in the order received, names in any case: those that frame the
// body (Content-Length, Transfer-Encoding) and Host. `version` as 10 for
// HTTP/1.0, 11 for HTTP/1.1: from 1.1 on, Host is required.
FramingCheck CheckFraming(unsigned version, const std::vector<std::pair<std::string_view, std::string_view>> &headers);

// The path of a request (its target without the query): an
// origin-form path as it is, the path of an absolute-form one
// ("http://host/getip" gives "/getip", "http://host" gives "/"), whose host
// and port then go to `authority` (RFC 9112 3.2.2: it stands for Host).
std::string_view OriginForm(std::string_view path, std::string_view &authority);

// True when the raw target's path (before any query) holds an encoded NUL,
// which a reader of the decoded path as a C string would cut the path at
// ("/getip%00.html" would be answered as "/getip").
bool HidesNul(std::string_view target);

}  // namespace site
