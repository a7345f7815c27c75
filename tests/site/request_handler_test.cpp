// The request handler answered from the real engine: small QQWry.dat and
// Sixlode.db files written into a scratch folder, loaded through Databases,
// and requests as the server hands them over. What the HTTP layer adds
// (framing, the body left out of a HEAD answer, the access log) is the
// process tests' part.
#include "../engine/test_support.h"
#include "../fixtures/ipdb_writer.h"
#include "../fixtures/qqwry_writer.h"

#include "address_reader.h"
#include "databases.h"
#include "network.h"
#include "request_handler.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace site {
namespace {

using testing_support::gb18030;
using testing_support::TempDir;

constexpr const char *kBrowser = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
constexpr const char *kPlain = "text/plain; charset=utf-8";
constexpr const char *kJson = "application/json";
constexpr const char *kHtml = "text/html; charset=utf-8";

// QQWry.dat stores GB18030, Sixlode.db UTF-8; each answers its edition at
// the address the page's database table looks up.
void WriteDatabases(const TempDir &folder)
{
    folder.write("QQWry.dat", fixtures::makeQQWry({
                                  {0x00000000, gb18030("IANA"), gb18030("保留地址")},
                                  {0x08080800, gb18030("美国"), gb18030("加利福尼亚州")},
                                  {0x08080900, gb18030("IANA"), gb18030("保留地址")},
                                  {0xDA020000, gb18030("江苏省南京市"), gb18030("电信")},
                                  {0xDA030000, gb18030("IANA"), gb18030("保留地址")},
                                  {0xFFFFFF00, gb18030("纯真网络"), gb18030("2026年12月20日IP数据")},
                              }));
    folder.write("Sixlode.db", fixtures::makeIpdb(
                                   {
                                       {0x0000000000000000, "IANA", "保留地址"},
                                       {0x240E000000000000, "中国", "AS4134 电信"},
                                       {0x240F000000000000, "IANA", "保留地址"},
                                       {0xFFFFFFFFFFFF0000, "Sixlode", "2026年12月版"},
                                   },
                                   8));
}

class SiteHandler : public ::testing::Test {
protected:
    SiteHandler() { state.engine = &databases; }

    Reply Ask(const std::string &method, const std::string &target, const std::string &accept = "",
              const char *caller = "218.2.2.2")
    {
        SiteRequest request;
        request.method = method;
        const std::size_t query = target.find("?ip=");
        request.path = target.substr(0, query);
        if (query != std::string::npos)
            request.ip = target.substr(query + 4);
        request.accept = accept;
        request.host = "lookup.example";
        request.caller = *tarnwell::ReadAddress(caller, tarnwell::kSiteForms);
        return HandleRequest(request, state);
    }

    static std::optional<std::string> Header(const Reply &reply, const std::string &name)
    {
        for (const auto &[key, value] : reply.headers)
            if (key == name)
                return value;
        return std::nullopt;
    }

    TempDir folder;
    Databases databases;
    SiteState state;
};

TEST_F(SiteHandler, AnswersEachRouteFromTheEngine)
{
    WriteDatabases(folder);
    ASSERT_NE(databases.Load(folder.path().string()), 0u);

    struct Case {
        const char *method;
        const char *target;
        const char *accept;
        unsigned status;
        const char *contentType;
        // The whole body, or with `part` a piece of it.
        const char *body;
        bool part;
    };
    const Case cases[] = {
        // The caller's own address, as a script or a browser asks for it.
        {"GET", "/", "", 200, kPlain, "218.2.2.2\n", false},
        {"GET", "/", kBrowser, 200, kHtml, "id=\"result-country\">江苏省南京市</dd>", true},
        {"GET", "/", kBrowser, 200, kHtml, "<td>qqwry.dat</td><td>6</td><td>纯真网络 2026年12月20日IP数据</td>", true},
        {"GET", "/", kBrowser, 200, kHtml, "<td>sixlode.db</td><td>4</td><td>Sixlode 2026年12月版</td>", true},
        {"GET", "/getip", kBrowser, 200, kPlain, "218.2.2.2\n", false},
        {"GET", "/getip", "application/json", 200, kJson, "\"ip\":\"218.2.2.2\",\"family\":\"IPv4\"", true},
        // Accept's q-values choose between the page, JSON and plain text.
        {"GET", "/", "text/html;q=0.5, application/json", 200, kJson, "\"country\":\"江苏省南京市\"", true},
        {"GET", "/", "application/json;q=0.1, */*;q=0.5", 200, kPlain, "218.2.2.2\n", false},
        {"GET", "/", "text/html;q=0, */*", 200, kPlain, "218.2.2.2\n", false},
        // /json: always JSON, the texts and the fields read from them.
        {"GET", "/json?ip=8.8.8.8", "", 200, kJson, "\"country\":\"美国\",\"local\":\"加利福尼亚州\"", true},
        {"GET", "/json?ip=8.8.8.8", "", 200, kJson, "\"country_code\":\"US\"", true},
        {"GET", "/json?ip=8.8.8.8", "", 200, kJson, "\"found\":true}\n", true},
        {"GET", "/json?ip=240e::1", kBrowser, 200, kJson, "\"ip\":\"240e::1\",\"family\":\"IPv6\"", true},
        {"GET", "/json?ip=240e::1", "", 200, kJson, "\"asn\":4134", true},
        {"GET", "/json?ip=1.2.3", "", 400, kJson, "{\"error\":\"not an IP address\"}\n", false},
        // The one-field answers: plain text whatever is accepted, an empty
        // line where the answer has no such field.
        {"GET", "/country?ip=8.8.8.8", "application/json", 200, kPlain, "美国\n", false},
        {"GET", "/country?ip=240e::1", "", 200, kPlain, "中国\n", false},
        {"GET", "/country", "", 200, kPlain, "江苏省南京市\n", false},
        {"GET", "/city?ip=218.2.2.2", kBrowser, 200, kPlain, "南京市\n", false},
        {"GET", "/city?ip=8.8.8.8", "", 200, kPlain, "\n", false},
        {"GET", "/asn?ip=240e::1", "", 200, kPlain, "AS4134\n", false},
        {"GET", "/asn?ip=218.2.2.2", "", 200, kPlain, "\n", false},
        {"GET", "/asn?ip=1.2.3", "", 400, kPlain, "not an IP address\n", false},
        // The page's box reads what a person types; a wrong one is a 400 page.
        {"GET", "/ip/?ip= 8.8.8.8", kBrowser, 200, kHtml, "id=\"result-country\">美国</dd>", true},
        {"GET", "/ip/?ip=8.8.8", kBrowser, 400, kHtml, "不是IP地址", true},
        // HEAD is answered as GET is; the connection leaves the body out.
        {"HEAD", "/country?ip=8.8.8.8", "", 200, kPlain, "美国\n", false},
        {"POST", "/getip", "", 405, kPlain, "405 Method Not Allowed\n", false},
        // Unknown paths in the format asked for; /metrics only for its readers.
        {"GET", "/nowhere", "", 404, kPlain, "404 Not Found\n", false},
        {"GET", "/nowhere", kBrowser, 404, kHtml, "找不到该页面", true},
        {"GET", "/nowhere", "application/json", 404, kJson, "{\"error\":\"not found\"}\n", false},
        {"GET", "/metrics", "", 404, kPlain, "404 Not Found\n", false},
        {"GET", "/healthz", "", 200, kPlain, "ok\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target + " Accept: " + c.accept);
        const Reply reply = Ask(c.method, c.target, c.accept);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.contentType, c.contentType);
        if (c.part)
            EXPECT_NE(reply.body.find(c.body), std::string::npos) << reply.body.substr(0, 200);
        else
            EXPECT_EQ(reply.body, c.body);
        // JSON may be read by any page; nothing else is offered to them.
        EXPECT_EQ(Header(reply, "Access-Control-Allow-Origin"),
                  c.contentType == std::string(kJson) ? std::optional<std::string>("*") : std::nullopt);
        // A refused method is refused whatever is accepted.
        if (reply.status == 405)
            EXPECT_EQ(Header(reply, "Allow"), "GET, HEAD");
        else
            EXPECT_EQ(Header(reply, "Vary"), "Accept");
    }
}

TEST_F(SiteHandler, FollowsTheDatabasesAsTheyAreLoaded)
{
    // Nothing loaded: every answer is the engine's 未知数据, and the health
    // check says the site cannot answer.
    ASSERT_EQ(databases.Load(folder.path().string()), 0u);
    EXPECT_EQ(Ask("GET", "/healthz").status, 503u);
    EXPECT_EQ(Ask("GET", "/country?ip=8.8.8.8").body, "未知数据\n");
    EXPECT_NE(Ask("GET", "/json?ip=8.8.8.8").body.find("\"found\":false}"), std::string::npos);
    EXPECT_NE(Ask("GET", "/ip/", kBrowser).body.find("未加载IP数据库"), std::string::npos);

    WriteDatabases(folder);
    ASSERT_NE(databases.Load(folder.path().string()), 0u);
    EXPECT_EQ(Ask("GET", "/healthz").status, 200u);
    EXPECT_EQ(Ask("GET", "/country?ip=8.8.8.8").body, "美国\n");
    EXPECT_EQ(Ask("GET", "/ip/", kBrowser).body.find("未加载IP数据库"), std::string::npos);
}

TEST_F(SiteHandler, ShowsMetricsToItsReadersOnly)
{
    WriteDatabases(folder);
    ASSERT_NE(databases.Load(folder.path().string()), 0u);
    state.metricsReaders = {*tarnwell::ReadNetwork("10.0.0.0/8")};
    Ask("GET", "/json?ip=8.8.8.8");
    EXPECT_EQ(Ask("GET", "/metrics", "", "218.2.2.2").status, 404u);
    const Reply metrics = Ask("GET", "/metrics", "", "10.1.2.3");
    EXPECT_EQ(metrics.status, 200u);
    EXPECT_EQ(metrics.contentType, "text/plain; version=0.0.4; charset=utf-8");
    EXPECT_NE(metrics.body.find("qqwry.dat"), std::string::npos) << metrics.body;
}

}  // namespace
}  // namespace site
