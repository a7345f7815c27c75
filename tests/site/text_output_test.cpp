// Everything the site echoes: HTML, JSON, the CSV for dbconvert and the
// access log must each stay well-formed whatever bytes a request carried.
#include "access_log.h"
#include "address_reader.h"
#include "corrections_csv.h"
#include "corrections_listing.h"
#include "fields_cache.h"
#include "html_page.h"
#include "json_text.h"
#include "site_metrics.h"
#include "tarnwell.h"
#include "text_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace site {
namespace {

// These are run through the HTML, JSON and correction list writers. The sample with a NUL gives
// its length of 8, because a plain literal would end after "nul".
const std::string kHostile[] = {
    "<script>alert(1)</script>",
    "\"><img src=x onerror=alert(1)>",
    "' onmouseover='x",
    "a&b",
    std::string("nul\0byte", 8),
    "\x01\x1b[31m",
    "\xff\xfe\xc0\xaf",       // not UTF-8, an overlong slash among them
    "\xed\xa0\x80",           // a surrogate
    "\xe4\xb8",               // a cut sequence
    "line\r\nInjected: yes",  //
    "\\u0000",
};

TEST(SiteTextOutput, HtmlEscapingLeavesNoMarkupAndOnlyValidText)
{
    for (const std::string &text : kHostile) {
        const std::string html = EscapeHtml(text);
        // The ampersand is not searched for, since the escapes themselves contain it. The exact
        // comparison below covers it.
        EXPECT_EQ(html.find_first_of("<>\"'"), std::string::npos) << html;
        EXPECT_TRUE(IsCleanUtf8(html, true)) << html;
        EXPECT_EQ(html.find('\0'), std::string::npos);
    }
    EXPECT_EQ(EscapeHtml("a&b<c>\"d'"), "a&amp;b&lt;c&gt;&quot;d&#39;");
    EXPECT_EQ(EscapeHtml("中文"), "中文");
    // A byte that is not valid UTF-8 is replaced by U+FFFD instead of being dropped, so the reader
    // can see that something was there.
    EXPECT_EQ(EscapeHtml("\xff"), "\xEF\xBF\xBD");
}

TEST(SiteTextOutput, PagesEchoHostileInputEscaped)
{
    LookupPage page;
    page.askedFor = "<script>alert(1)</script>";
    page.problem = "不是IP地址";
    // The edition comes from the database and not from the request, yet it has to be escaped in
    // the same way.
    page.databases = {{"qqwry.dat", 3, "<b>edition</b>"}};
    page.host = "\"><script>x</script>";
    const std::string lookup = LookupPageHtml(page);
    // A refused form is shown again with what was typed, so each of its values is echoed into the
    // page.
    const std::string refused =
        CorrectionRefusedHtml({"<i>problem</i>"}, {"\"><script>", "", "<b>", "'x", "</textarea><script>"});
    for (const std::string &html : {lookup, refused}) {
        EXPECT_EQ(html.find("<script"), std::string::npos) << html;
        EXPECT_EQ(html.find("<b>"), std::string::npos);
        EXPECT_EQ(html.find("<i>"), std::string::npos);
        // The first and the last closing tag must be the same one. A second would mean that the
        // typed note had ended its own field early.
        EXPECT_EQ(html.rfind("</textarea>"), html.find("</textarea>"));
    }
    // The asked-for text is still on the page in escaped form, so it was not simply removed.
    EXPECT_NE(lookup.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    // A Host that is no host name and port is not offered as a command.
    EXPECT_NE(lookup.find("curl 本站地址/getip"), std::string::npos);
    // An IPv6 address in brackets with a port is a proper host, so here the command uses it in
    // place of the general wording.
    page.host = "[2001:db8::1]:8080";
    EXPECT_NE(LookupPageHtml(page).find("curl [2001:db8::1]:8080/getip"), std::string::npos);
}

TEST(SiteTextOutput, JsonStringsAreValidAndInert)
{
    EXPECT_EQ(JsonString("a\"b\\c\n\t\x01"), "\"a\\\"b\\\\c\\n\\t\\u0001\"");
    // JSON does not require these three to be escaped. Written this way the text holds no markup
    // even if it lands inside an HTML page.
    EXPECT_EQ(JsonString("<a>&"), "\"\\u003ca\\u003e\\u0026\"");
    EXPECT_EQ(JsonString("中文"), "\"中文\"");
    for (const std::string &text : kHostile) {
        const std::string json = JsonString(text);
        EXPECT_TRUE(IsCleanUtf8(json, false)) << json;
        // Inside the quotes no bare quote: every one is escaped.
        for (std::size_t at = 1; at + 1 < json.size(); ++at) {
            if (json[at] == '"') {
                EXPECT_EQ(json[at - 1], '\\') << json;
            }
        }
    }
    // Every field present, null where the texts give none; the texts exactly as given.
    Answer answer{*tarnwell::ReadAddress("2001:db8::1", tarnwell::kSiteForms), "美国", "AS13335 \"x\"", false,
                  FieldsOfAnswer("美国", "AS13335 \"x\"", DB_SIXLODE)};
    // The number and the name are taken out of "AS13335 \"x\"": asn is 13335 as a number, and
    // as_name keeps its quotes. found is the flag the answer was built with, so it can be false
    // beside a country.
    EXPECT_EQ(AnswerJson(answer),
              "{\"ip\":\"2001:db8::1\",\"family\":\"IPv6\",\"country\":\"美国\",\"local\":\"AS13335 \\\"x\\\"\","
              "\"country_code\":\"US\",\"country_name\":\"美国\",\"continent_code\":\"NA\",\"province\":null,"
              "\"province_code\":null,\"city\":null,\"operator\":null,\"asn\":13335,\"as_name\":\"\\\"x\\\"\","
              "\"found\":false}\n");
    EXPECT_EQ(ErrorJson("not an IP address"), "{\"error\":\"not an IP address\"}\n");
}

TEST(SiteTextOutput, CsvFieldsSurviveCommasQuotesAndBlanks)
{
    // A field is quoted only when a comma, a quote or an outer blank makes it necessary, and
    // quotes inside are doubled. An empty field stays empty.
    EXPECT_EQ(CsvField("plain"), "plain");
    EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
    EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(CsvField(" lead"), "\" lead\"");
    EXPECT_EQ(CsvField("trail "), "\"trail \"");
    EXPECT_EQ(CsvField(""), "");
    EXPECT_EQ(RangesCsv({{"1.2.3.0", "1.2.3.255", "中国", "a, b"}}),
              "start,end,country,local\n1.2.3.0,1.2.3.255,中国,\"a, b\"\n");
}

// What a spreadsheet would run is written as text, and only that.
TEST(SiteTextOutput, CsvFieldsNeverStartAsFormulas)
{
    // The apostrophe goes in first and the quoting follows, so a formula holding quotes starts
    // with "' in the file. A leading tab or CR counts as a formula start too, and the CR also
    // needs quoting because it could end the row. A sign further inside changes nothing, and a
    // text already starting with an apostrophe gets no second one.
    const struct {
        const char *text, *field;
    } cases[] = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
        {"-1+1", "'-1+1"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\t=1", "'\t=1"},
        {"\r=1", "\"'\r=1\""},
        {"a=1", "a=1"},
        {"中国-电信", "中国-电信"},
        {"'quoted", "'quoted"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CsvField(c.text), c.field) << c.text;
        EXPECT_FALSE(StartsAsFormula(CsvField(c.text))) << c.text;
    }
}

// One row a line whatever a field holds, and every character still readable.
TEST(SiteTextOutput, CorrectionListLinesCannotBeForged)
{
    StoredCorrection row;
    row.id = 7;
    row.status = "new";
    row.received = "2026-01-02T03:04:05Z";
    row.client = "192.0.2.1";
    row.start = "1.2.3.0";
    row.end = "1.2.3.255";
    row.country = "中国";
    row.local = "a\\b";
    row.note = "x\n8\taccepted\t2026\r\x1b[2K\x7f\u0085\u2028\u202e\xff";
    EXPECT_EQ(CorrectionListLine(row),
              "7\tnew\t2026-01-02T03:04:05Z\t192.0.2.1\t1.2.3.0\t1.2.3.255\t中国\ta\\\\b\t"
              "x\\n8\\taccepted\\t2026\\r\\x1B[2K\\x7F\\u0085\\u2028\\u202E\\xFF\n");
    for (const std::string &text : kHostile) {
        row.note = text;
        const std::string line = CorrectionListLine(row);
        // The first line break found is the last character, so there is exactly one.
        EXPECT_EQ(line.find('\n'), line.size() - 1) << text;
        // Nine fields need eight tabs. One more would mean that a note had added a column.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 8) << text;
        // The final line break and the tabs belong to the format, so they are taken out before
        // checking that the fields themselves hold no control character.
        std::string fields = line.substr(0, line.size() - 1);
        std::replace(fields.begin(), fields.end(), '\t', ' ');
        EXPECT_TRUE(IsCleanUtf8(fields, false)) << text;
    }
}

TEST(SiteTextOutput, AccessLogLinesCannotBeForged)
{
    // The time is 0, which gives the 1970 date in the expected line. The escaped quote and line
    // break keep the forged part inside the request field, and the record has no referrer, so "-"
    // stands in its place.
    AccessRecord record{"192.0.2.1", "GET", "/x\"\n1.1.1.1 - - [forged]", "HTTP/1.1", "agent\\\x80", 200, 12, 0};
    const std::string line = AccessLogLine(record);
    EXPECT_EQ(line,
              "192.0.2.1 - - [01/Jan/1970:00:00:00 +0000] \"GET /x\\x22\\x0A1.1.1.1 - - [forged] HTTP/1.1\" 200 12 "
              "\"-\" \"agent\\x5C\\x80\"\n");
    EXPECT_EQ(line.find('\n'), line.size() - 1);
}

// A database's edition is the engine's text: quotes, backslashes and line
// breaks in it stay inside their label.
TEST(SiteTextOutput, MetricLabelsCannotBreakTheExposition)
{
    SiteMetrics metrics;
    // Two valid requests and two with statuses outside the range: the count below must be 2, and
    // neither odd status may get a line.
    metrics.CountRequest(Endpoint::GetIp, 200);
    metrics.CountRequest(Endpoint::GetIp, 200);
    metrics.CountRequest(Endpoint::GetIp, 99);
    metrics.CountRequest(Endpoint::GetIp, 600);
    const std::string text = metrics.Text({{"my\"ip.dbf", 3, "版本 \\ \"x\"\n2"}});
    EXPECT_NE(text.find("\ntarnwell_site_requests_total{endpoint=\"/getip\",status=\"200\"} 2\n"), std::string::npos);
    // Steps from line to line. If the line break in the edition were written as it is, the rest of
    // it would begin a line with neither of these prefixes.
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1)
        EXPECT_TRUE(text.compare(at, 2, "# ") == 0 || text.compare(at, 14, "tarnwell_site_") == 0) << text.substr(at);
    EXPECT_NE(text.find("tarnwell_site_database_records{database=\"my\\\"ip.dbf\"} 3\n"), std::string::npos);
    EXPECT_NE(
        text.find("tarnwell_site_database_info{database=\"my\\\"ip.dbf\",edition=\"版本 \\\\ \\\"x\\\"\\n2\"} 1\n"),
        std::string::npos);
    // Only the statuses a reply can have are counted.
    EXPECT_EQ(text.find("status=\"99\""), std::string::npos);
    EXPECT_EQ(text.find("status=\"600\""), std::string::npos);
}

// Each thread counts apart; the text is the sum of all of them, more threads
// than it keeps counts for included.
TEST(SiteTextOutput, MetricsSumTheCountsOfEveryThread)
{
    SiteMetrics metrics;
    constexpr int kThreads = 24;
    constexpr int kEach = 1000;
    std::vector<std::thread> threads;
    for (int n = 0; n < kThreads; ++n)
        threads.emplace_back([&metrics] {
            // All threads add to the same two counters, so an update lost between them would leave
            // the sums below 24 x 1000 = 24000.
            for (int i = 0; i < kEach; ++i) {
                metrics.CountRequest(Endpoint::Json, 200);
                metrics.CountLookup();
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    // Read only after every join, when no count can still be on its way.
    const std::string text = metrics.Text({});
    EXPECT_NE(text.find("\ntarnwell_site_requests_total{endpoint=\"/json\",status=\"200\"} 24000\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\ntarnwell_site_lookups_total 24000\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace site

// The engine's answers arrive as UTF-16: every plane, and a broken pair, must
// come out as valid UTF-8.
TEST(SiteTextOutput, EngineTextsBecomeValidUtf8)
{
    const struct {
        std::u16string wide;
        std::string utf8;
    } cases[] = {
        {u"", ""},
        {u"AS6939 Hurricane", "AS6939 Hurricane"},
        {u"\u00e9\u4e2d\u56fd", "\xc3\xa9\xe4\xb8\xad\xe5\x9b\xbd"},
        {u"\U0002070E", "\xf0\xa0\x9c\x8e"},
        {{char16_t(0xD840), u'x'}, "\xef\xbf\xbdx"},
        {{u'x', char16_t(0xDC00)}, "x\xef\xbf\xbd"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(site::Utf8FromUtf16(c.wide), c.utf8);
        EXPECT_TRUE(site::IsCleanUtf8(site::Utf8FromUtf16(c.wide), false));
    }
}
