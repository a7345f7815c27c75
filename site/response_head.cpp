#include "response_head.h"

#include <boost/beast/http/status.hpp>

#include <charconv>

namespace site {

namespace {

void AppendNumber(std::string &head, std::uint64_t number)
{
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, number);
    head.append(digits, written.ptr);
}

void AppendField(std::string &head, std::string_view name, std::string_view value)
{
    head.append(name).append(": ").append(value).append("\r\n");
}

}  // namespace

void WriteResponseHead(std::string &head, const Reply &reply, const ResponseHead &how)
{
    namespace http = boost::beast::http;
    const auto reason = http::obsolete_reason(http::int_to_status(reply.status));
    head.assign("HTTP/1.1 ");
    AppendNumber(head, reply.status);
    head.append(" ").append(reason.data(), reason.size()).append("\r\n");
    AppendField(head, "Date", how.date);
    if (how.close)
        AppendField(head, "Connection", "close");
    else if (how.sayKeepAlive)
        AppendField(head, "Connection", "keep-alive");
    AppendField(head, "Content-Type", reply.contentType);
    AppendField(head, "X-Content-Type-Options", "nosniff");
    for (const auto &[name, value] : reply.headers)
        AppendField(head, name, value);
    head.append("Content-Length: ");
    AppendNumber(head, reply.body.size());
    head.append("\r\n\r\n");
}

}  // namespace site
