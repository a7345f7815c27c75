// How a request's head frames its body (RFC 9112, sections 6 and 3.2): the
// checks the HTTP library leaves to the application. A request whose body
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

// True when `name` is a token (RFC 9110 5.6.2), as a header's name must be.
bool IsToken(std::string_view name);

// `headers` in the order received, names in any case: those that frame the
// body (Content-Length, Transfer-Encoding), Host, and any whose name is no
// token.
FramingCheck CheckFraming(const std::vector<std::pair<std::string_view, std::string_view>> &headers);

// The path of a request (the library's URL, without the query): an
// origin-form path as it is, the path of an absolute-form one
// ("http://host/getip" gives "/getip", "http://host" gives "/"), whose host
// and port then go to `authority` (RFC 9112 3.2.2: it stands for Host).
std::string_view OriginForm(std::string_view path, std::string_view &authority);

// True when the raw target's path (before any query) holds an encoded NUL,
// which the library would decode and cut the path at ("/getip%00.html"
// would be answered as "/getip").
bool HidesNul(std::string_view target);

}  // namespace site
