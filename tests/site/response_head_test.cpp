// The head the site writes for each answer, read back by Beast's own
// response parser: what a client reads must be what the reply said.
#include "response_head.h"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <gtest/gtest.h>

#include <string>

namespace site {
namespace {

namespace http = boost::beast::http;

// Copies by pointer and length, since the view need not end in a NUL. Beast gives an empty view
// for a field that is absent, so absence reads as "".
std::string Text(boost::beast::string_view value)
{
    return {value.data(), value.size()};
}

TEST(SiteResponseHead, ClientsReadBackEveryFieldAndTheBody)
{
    // The two flags in how ask for "close" and for a spoken "keep-alive". With neither, no
    // Connection field is written, which an HTTP/1.1 client takes as staying open.
    struct Case {
        Reply reply;
        ResponseHead how;
        const char *connection;  // the Connection field a client reads
        bool keepAlive;          // as an HTTP/1.1 client (or 1.0, told so) takes it
    };
    // The cases cover an empty body, one of 70000 bytes, extra fields, and 599, a status without a
    // standard reason phrase, whose status line must still parse.
    const Case cases[] = {
        {{200, "text/plain; charset=utf-8", "1.2.3.4\n", {{"Cache-Control", "no-store"}, {"Vary", "Accept"}}},
         {"Sun, 20 Dec 2026 02:00:00 GMT", false, false},
         "",
         true},
        {{303, "text/plain", "", {{"Location", "/ip/thanks"}}},
         {"Sun, 20 Dec 2026 02:00:01 GMT", true, false},
         "close",
         false},
        {{429, "text/html; charset=utf-8", std::string(70000, 'x'), {{"Retry-After", "180"}}},
         {"Sun, 20 Dec 2026 02:00:02 GMT", false, true},
         "keep-alive",
         true},
        {{599, "text/plain", "odd\n", {}}, {"Sun, 20 Dec 2026 02:00:03 GMT", false, false}, "", true},
    };
    // One string is reused for all the answers, and it starts out filled: the writer must replace
    // what it holds, since old text before the status line would fail to parse.
    std::string head = "left over from the last answer";
    for (const Case &each : cases) {
        WriteResponseHead(head, each.reply, each.how);
        const std::string sent = head + each.reply.body;
        http::response_parser<http::string_body> parser;
        parser.body_limit(1 << 20);
        // Without eager the parser stops after the head, and one put would not reach the body.
        parser.eager(true);
        boost::beast::error_code error;
        // Whole: the body ends where Content-Length says, not at a close.
        const std::size_t used = parser.put(boost::asio::buffer(sent), error);
        ASSERT_FALSE(error) << each.reply.status << ": " << error.message();
        // A response without a length runs until the connection closes, so the parser would not be
        // done here. Being done shows that the length was given and reached.
        ASSERT_TRUE(parser.is_done()) << each.reply.status;
        // Every byte was used, so the length is not shorter than the body either.
        EXPECT_EQ(used, sent.size()) << each.reply.status;
        const http::response<http::string_body> &read = parser.get();
        EXPECT_EQ(read.result_int(), each.reply.status);
        EXPECT_EQ(read.version(), 11);
        EXPECT_EQ(Text(read[http::field::date]), each.how.date);
        EXPECT_EQ(Text(read[http::field::connection]), each.connection) << each.reply.status;
        EXPECT_EQ(Text(read[http::field::content_type]), each.reply.contentType);
        EXPECT_EQ(Text(read["X-Content-Type-Options"]), "nosniff");
        for (const auto &[name, value] : each.reply.headers)
            EXPECT_EQ(Text(read[boost::beast::string_view(name.data(), name.size())]), value) << name;
        EXPECT_EQ(read.body().size(), each.reply.body.size()) << each.reply.status;
        // Compared inside EXPECT_TRUE so that a mismatch does not print both 70000-byte bodies.
        EXPECT_TRUE(read.body() == each.reply.body) << each.reply.status;
        EXPECT_EQ(read.keep_alive(), each.keepAlive || each.how.sayKeepAlive) << each.reply.status;
    }
}

TEST(SiteResponseHead, AHeadAnswerSaysTheLengthOfTheBodyItLeavesOut)
{
    // For HEAD the body is not sent; the head still gives its length.
    const Reply reply{200, "application/json", "{\"ip\":\"1.2.3.4\"}", {}};
    std::string head;
    WriteResponseHead(head, reply, {"Sun, 20 Dec 2026 02:00:00 GMT", false, false});
    http::response_parser<http::empty_body> parser;
    // Tells the parser that no body follows whatever the length says, as a client does after
    // sending HEAD. Otherwise it would wait for 16 bytes that never come.
    parser.skip(true);
    boost::beast::error_code error;
    parser.put(boost::asio::buffer(head), error);
    ASSERT_FALSE(error) << error.message();
    ASSERT_TRUE(parser.is_header_done());
    // A missing length would read as 0 and fail against the 16 bytes of the body.
    EXPECT_EQ(parser.content_length().value_or(0), reply.body.size());
}

}  // namespace
}  // namespace site
