// The rules a request meets before any answer: the command line, the routes
// and formats, the correction form's checks and the per-sender rate.
#include "address_writer.h"
#include "command_line.h"
#include "connection_limits.h"
#include "correction_form.h"
#include "network.h"
#include "rate_limiter.h"
#include "request_framing.h"
#include "routes.h"
#include "url_encoded.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace site {
namespace {

// Matching is exact. "/ip/" keeps its slash and "/getip" must not have one, so a path differing
// only by case or a slash gets no endpoint.
TEST(SiteRoutes, EndpointsMethodsAndFormats)
{
    EXPECT_EQ(EndpointOf("/getip"), Endpoint::GetIp);
    EXPECT_EQ(EndpointOf("/ip/"), Endpoint::Page);
    EXPECT_EQ(EndpointOf("/country"), Endpoint::Country);
    EXPECT_EQ(EndpointOf("/city"), Endpoint::City);
    EXPECT_EQ(EndpointOf("/asn"), Endpoint::Asn);
    EXPECT_EQ(EndpointOf("/healthz"), Endpoint::Health);
    EXPECT_EQ(EndpointOf("/metrics"), Endpoint::Metrics);
    // No path is tidied before the lookup: "/ip/../getip" is not resolved to "/getip", and
    // "//getip" is not folded into it. An empty path is Unknown as well.
    for (const char *path : {"/getip/", "/GETIP", "/ip/../getip", "/../etc/passwd", "//getip", "/ip/x", ""})
        EXPECT_EQ(EndpointOf(path), Endpoint::Unknown) << path;
    // HEAD is taken where the answer can be read, while the correction endpoint refuses GET.
    // Method names are case-sensitive, so "get" is refused even on an endpoint that is read.
    EXPECT_TRUE(MethodAllowed(Endpoint::GetIp, "HEAD"));
    EXPECT_FALSE(MethodAllowed(Endpoint::GetIp, "POST"));
    EXPECT_FALSE(MethodAllowed(Endpoint::Correction, "GET"));
    EXPECT_FALSE(MethodAllowed(Endpoint::Json, "get"));

    // pageAllowed says whether HTML may be chosen at all. The same Accept text can therefore give
    // two formats.
    struct Case {
        const char *accept;
        bool pageAllowed;
        Format format;
    };
    const Case cases[] = {
        {"", true, Format::Plain},
        {"*/*", true, Format::Plain},
        {"text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8", true, Format::Html},
        {"text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8", false, Format::Plain},
        {"application/json", true, Format::Json},
        {"Application/JSON; charset=utf-8", false, Format::Json},
        {"text/html;q=0, application/json", true, Format::Json},
        {"text/html; q=0.0", true, Format::Plain},
        {"text/html;level=1;q=0.5", true, Format::Html},
        {"text/plain", true, Format::Plain},
        // q-values: the highest wins, the most specific range deciding.
        {"application/json;q=0.9, text/html;q=0.5", true, Format::Json},
        {"text/html;q=0.5, */*", true, Format::Plain},
        {"text/html;q=0.8, application/json;q=0.8", true, Format::Html},
        {"application/json;q=0.1, */*;q=0.5", true, Format::Plain},
        {"*/*;q=0.1, application/json;q=0", true, Format::Plain},
        {"application/*", true, Format::Json},
        {"text/*", true, Format::Plain},
        {"text/*;q=0.2, application/json;q=0.3, text/html", true, Format::Html},
        {"text/plain;q=0.001, application/json;q=0.002", true, Format::Json},
        {"text/plain;q=0, */*", true, Format::Json},
        // Not acceptable at all, or no valid qvalue: plain text.
        {"image/png", true, Format::Plain},
        {"text/html;q=1.5, text/plain;q=0.1", true, Format::Plain},
        {"text/html;q=0.5x, text/plain;q=0.1", true, Format::Plain},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PreferredFormat(c.accept, c.pageAllowed), c.format) << c.accept;
}

// Each way a head can make two readers disagree on where the body ends.
TEST(SiteRequestFraming, AmbiguousBodiesAreRefused)
{
    using Headers = std::vector<std::pair<std::string_view, std::string_view>>;
    // Status 0 with an empty reason means the head is accepted. Version 11 is HTTP/1.1, which must
    // carry exactly one Host. The body cases use version 10, which may go without Host, so the
    // Host rule cannot answer before the rule under test. Two equal Content-Length values are
    // refused just like two different ones. A coding other than chunked gives 501, whereas chunked
    // repeated or followed by another coding gives 400.
    const struct {
        unsigned version;
        Headers headers;
        unsigned status;
        std::string_view reason;
    } cases[] = {
        {11, {{"Host", "x"}}, 0, ""},
        {11, {{"Host", "x"}, {"Content-Length", "23"}}, 0, ""},
        {11, {{"host", "x"}, {"transfer-encoding", "Chunked"}}, 0, ""},
        {10, {}, 0, ""},
        {11, {}, 400, "no Host header"},
        {11, {{"Host", "a"}, {"HOST", "b"}}, 400, "more than one Host header"},
        {10, {{"Content-Length", "23"}, {"Content-Length", "58"}}, 400, "more than one Content-Length header"},
        {10, {{"Content-Length", "23"}, {"Content-Length", "23"}}, 400, "more than one Content-Length header"},
        {10, {{"Content-Length", "23, 23"}}, 400, "a Content-Length that is not one number"},
        {10, {{"Content-Length", "+23"}}, 400, "a Content-Length that is not one number"},
        {10, {{"Content-Length", ""}}, 400, "a Content-Length that is not one number"},
        {10,
         {{"Content-Length", "4"}, {"Transfer-Encoding", "chunked"}},
         400,
         "both Content-Length and Transfer-Encoding"},
        {10, {{"Transfer-Encoding", "chunked, identity"}}, 400, "chunked is not the one last transfer coding"},
        {10,
         {{"Transfer-Encoding", "chunked"}, {"Transfer-Encoding", "chunked"}},
         400,
         "chunked is not the one last transfer coding"},
        {10, {{"Transfer-Encoding", "xchunked"}}, 501, "a transfer coding other than chunked"},
        {10, {{"Transfer-Encoding", "gzip, chunked"}}, 501, "a transfer coding other than chunked"},
    };
    for (const auto &c : cases) {
        const FramingCheck check = CheckFraming(c.version, c.headers);
        // The failure message shows only the last header, which is enough to find the case. The
        // empty test has to come first, because back() on an empty vector is undefined.
        const std::string shown =
            c.headers.empty() ? "no headers"
                              : std::string(c.headers.back().first) + ": " + std::string(c.headers.back().second);
        EXPECT_EQ(check.status, c.status) << shown;
        EXPECT_EQ(check.reason, c.reason) << shown;
    }

    // A target in absolute form is split into the path and the authority. The scheme is matched
    // whatever its case, brackets and port stay in the authority, and a missing path becomes "/".
    // An https target comes back unchanged with an empty authority, so it will match no route.
    const struct {
        std::string_view path, origin, authority;
    } targets[] = {
        {"/getip", "/getip", ""},
        {"http://example.org/getip", "/getip", "example.org"},
        {"HTTP://[::1]:8080/ip/", "/ip/", "[::1]:8080"},
        {"http://example.org", "/", "example.org"},
        {"https://example.org/getip", "https://example.org/getip", ""},
    };
    for (const auto &t : targets) {
        // Declared afresh for each target, so an authority left from the previous one cannot make
        // a case pass.
        std::string_view authority;
        EXPECT_EQ(OriginForm(t.path, authority), t.origin) << t.path;
        EXPECT_EQ(authority, t.authority) << t.path;
    }
    // Only the path counts here. A %00 in the query is left for the check of the value itself, and
    // %0a is a control character but not a NUL.
    EXPECT_TRUE(HidesNul("/getip%00.html"));
    EXPECT_FALSE(HidesNul("/json?ip=1.2.3.4%00"));
    EXPECT_FALSE(HidesNul("/getip%0a"));
}

// A query's and a form's values as the site's checks must see them: a
// decoded NUL or a malformed escape kept, so that they are refused, not cut.
TEST(SiteUrlEncoded, ValuesAreDecodedWholeAndTheLastCopyCounts)
{
    using namespace std::string_literals;
    // nullopt means the name was not given with a value, and "" means it was given an empty one;
    // "ip" without "=" counts as not given. The s suffix matters for the NUL case: it makes a
    // string of 8 characters, where a plain literal would end after 7 and hide a cut value. Names
    // must match whole, so neither "ipx" nor "xip" is taken for "ip".
    const struct {
        std::string_view text;
        std::optional<std::string> ip;
    } cases[] = {
        {"ip=1.2.3.4", "1.2.3.4"}, {"a=1&ip=%31.2.3.4&b", "1.2.3.4"}, {"ip=1.2.3.4%00", "1.2.3.4\0"s},
        {"ip=%zz%4", "%zz%4"},     {"ip=+8.8.8.8+", " 8.8.8.8 "},     {"ip=1&ip=2", "2"},
        {"ip", std::nullopt},      {"ipx=1&xip=2", std::nullopt},     {"ip=", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormValue(c.text, "ip"), c.ip) << c.text;

    // The form follows the same rules as a single value: of the two countries the later "x" stays,
    // "+" becomes a blank and %0D%0A a line break. An unknown name such as "other" is passed over,
    // and a field that was not sent reads as empty, not as an error.
    const CorrectionFormValues form =
        CorrectionFormFields("start=1.2.3.0%2F24&country=%E4%B8%AD&country=x&note=a%0D%0Ab+c&other=1");
    EXPECT_EQ(form.start, "1.2.3.0/24");
    EXPECT_EQ(form.country, "x");
    EXPECT_EQ(form.note, "a\r\nb c");
    EXPECT_EQ(form.end, "");
    // In a path "+" is an ordinary character, unlike in a query or form. The decoded ".." is kept
    // as it stands, so a caller sees it instead of a path already resolved.
    EXPECT_EQ(DecodedPath("/ip/%2e%2e/a+b"), "/ip/../a+b");
}

// The steps build on each other: each admitted connection stays open until Closed is called for
// its address, so moving or adding a line changes the counts of those after it.
TEST(SiteConnectionLimits, ClientsAreAddressesOrSlash64sWithinSlash48s)
{
    ConnectionLimits limits({2, 3}, {*tarnwell::ReadNetwork("10.0.0.0/8", tarnwell::kSiteForms)});
    // A true result takes a place that is held until Closed; a false one takes nothing.
    const auto open = [&](const char *text) { return limits.Open(*tarnwell::ReadAddress(text, tarnwell::kSiteForms)); };
    EXPECT_TRUE(open("192.0.2.1"));
    EXPECT_TRUE(open("192.0.2.1"));
    EXPECT_FALSE(open("192.0.2.1"));
    EXPECT_TRUE(open("192.0.2.2"));
    // One /64 is one client, whichever of its addresses connects.
    EXPECT_TRUE(open("2001:db8:1:1::1"));
    EXPECT_TRUE(open("2001:db8:1:1::ffff"));
    // The /64 has both its places in use while the /48 stands at 2 of 3. This refusal must not
    // count towards the /48, or the next address, from another /64, would be refused too.
    EXPECT_FALSE(open("2001:db8:1:1::2"));
    // Its /48 has one more place, for any of its /64s.
    EXPECT_TRUE(open("2001:db8:1:2::1"));
    // This /64 has no connection yet, but its /48 is at 3 of 3. Both budgets must have room for a
    // connection to be admitted.
    EXPECT_FALSE(open("2001:db8:1:3::1"));
    // A different /48 starts with a budget of its own, even though the one before it is full.
    EXPECT_TRUE(open("2001:db8:2:1::1"));
    // ::1's /64 is not 0.0.0.0's address.
    EXPECT_TRUE(open("::1"));
    EXPECT_TRUE(open("0.0.0.0"));
    // A closed connection gives its place back, to the /64 and the /48.
    limits.Closed(*tarnwell::ReadAddress("2001:db8:1:1::1", tarnwell::kSiteForms));
    // The same /64 was refused while the /48 was full. The close brought the /48 from 3 down to 2,
    // and this connection fills it again.
    EXPECT_TRUE(open("2001:db8:1:3::1"));
    limits.Closed(*tarnwell::ReadAddress("192.0.2.1", tarnwell::kSiteForms));
    EXPECT_TRUE(open("192.0.2.1"));
    // Trusted proxies hold any number.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(open("10.1.2.3"));
}

TEST(SiteConnectionLimits, WorkersAdmittingAtOnceKeepToTheBudgets)
{
    // Each worker accepts on its own: a client's connections arrive on all
    // of them at the same moment, and the budgets still hold exactly.
    ConnectionLimits limits({50, 70}, {});
    // The workers only add to these totals, and the checks run after every thread has been joined.
    std::atomic<unsigned> admittedV4{0}, admittedV6{0};
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 8; ++worker)
        workers.emplace_back([&, worker] {
            const tarnwell::IpAddress v4 = *tarnwell::ReadAddress("192.0.2.7", tarnwell::kSiteForms);
            // Odd and even workers use two different /64s of the same /48, so the test puts both
            // the budget of 50 and the shared one of 70 under pressure at once.
            const tarnwell::IpAddress v6 =
                *tarnwell::ReadAddress(worker % 2 ? "2001:db8:5:1::1" : "2001:db8:5:2::1", tarnwell::kSiteForms);
            // Eight workers make 4000 attempts for each family and nothing is closed, so the
            // budgets are sure to fill. Whichever /64 reaches 50 first, the other has 2000
            // attempts to take the remaining 20.
            for (int n = 0; n < 500; ++n) {
                // Open's bool adds 1 for an admitted connection and 0 for a refused one.
                admittedV4 += limits.Open(v4);
                admittedV6 += limits.Open(v6);
            }
        });
    for (std::thread &worker : workers)
        worker.join();
    // Equality catches both kinds of error: more than 50 would mean two workers took the same
    // place, and fewer that a refusal kept a place it should not hold.
    EXPECT_EQ(admittedV4.load(), 50u);
    // Two /64s of one /48: 50 each at most, 70 for both.
    EXPECT_EQ(admittedV6.load(), 70u);
}

TEST(SiteCommandLine, ServeOptionsAndTheirRefusals)
{
    // No arguments at all is a valid command line: it serves on one loopback address.
    const CommandLine defaults = ParseCommandLine({});
    ASSERT_EQ(defaults.error, "");
    // The size is asserted, not just expected, because the lines after it index the vector and
    // must not run when it is empty.
    ASSERT_EQ(defaults.serve.listen.size(), 1u);
    EXPECT_EQ(tarnwell::AddressText(defaults.serve.listen[0].address), "127.0.0.1");
    EXPECT_EQ(defaults.serve.listen[0].port, 8080);

    // A value may follow its option as the next argument or be joined to it with "=", and the mix
    // here covers both forms. Every number differs from the others, so a value stored in the wrong
    // field shows up.
    const CommandLine line = ParseCommandLine({"--listen",
                                               "[::]:80",
                                               "--listen=0.0.0.0:0",
                                               "--trusted-proxy",
                                               "10.0.0.0/8",
                                               "--data",
                                               "/srv/db",
                                               "--threads=3",
                                               "--max-body-bytes",
                                               "4096",
                                               "--corrections-per-hour",
                                               "0",
                                               "--corrections-per-hour-per-48=7",
                                               "--corrections-per-hour-total",
                                               "9",
                                               "--remembered-senders",
                                               "50",
                                               "--max-connections-per-address",
                                               "7",
                                               "--max-connections-per-48",
                                               "70"});
    ASSERT_EQ(line.error, "");
    EXPECT_EQ(line.kind, CommandLine::Kind::Serve);
    // Two and not three: listen addresses given on the command line take the place of the default
    // one. They keep their order, IPv6 first.
    ASSERT_EQ(line.serve.listen.size(), 2u);
    EXPECT_EQ(line.serve.listen[0].address.family, tarnwell::Family::V6);
    // Port 0 is accepted as a listen port.
    EXPECT_EQ(line.serve.listen[1].port, 0);
    EXPECT_EQ(line.serve.dataFolder, "/srv/db");
    EXPECT_EQ(line.serve.threads, 3u);
    EXPECT_EQ(line.serve.maxBodyBytes, 4096u);
    // Zero is a valid rate here, although "--threads 0" is refused. In the rate limiter such a
    // rate lets nothing through.
    EXPECT_EQ(line.serve.corrections.perSender, 0u);
    EXPECT_EQ(line.serve.corrections.perIpv6Site, 7u);
    EXPECT_EQ(line.serve.corrections.total, 9u);
    EXPECT_EQ(line.serve.corrections.rememberedSenders, 50u);
    EXPECT_EQ(line.serve.connectionsPerClient.perClient, 7u);
    EXPECT_EQ(line.serve.connectionsPerClient.perIpv6Site, 70u);
    ASSERT_EQ(line.serve.trustedProxies.size(), 1u);
    // The command line above names no header, so this is the default that goes with a trusted
    // proxy.
    EXPECT_EQ(line.serve.forwardedHeader, ForwardedHeader::XForwardedFor);
    EXPECT_EQ(ParseCommandLine({"--forwarded-header", "forwarded"}).serve.forwardedHeader, ForwardedHeader::Forwarded);

    // A listen address needs a numeric address and a port up to 65535. IPv6 must stand in
    // brackets, since "::1:80" could be read as an address alone, and IPv4 must not. A prefix for
    // IPv4 ends at 32, so /40 is refused. Some numbers also have a lower bound: 0 threads, 10
    // header bytes and 1 remembered sender are all too few. A missing value and an empty one are
    // both errors.
    const std::vector<std::vector<std::string>> refused = {
        {"--listen", "localhost:80"},
        {"--listen", "1.2.3.4"},
        {"--listen", "1.2.3.4:65536"},
        {"--listen", "::1:80"},
        {"--listen", "[1.2.3.4]:80"},
        {"--trusted-proxy", "10.0.0.0/40"},
        {"--forwarded-header", "X-Client-IP"},
        {"--threads", "0"},
        {"--threads", "two"},
        {"--max-header-bytes", "10"},
        {"--remembered-senders", "1"},
        {"--data"},
        {"--data="},
        {"--bogus", "1"},
        {"stray"},
    };
    for (const std::vector<std::string> &arguments : refused)
        EXPECT_NE(ParseCommandLine(arguments).error, "") << arguments[0];
}

TEST(SiteCommandLine, CorrectionsCommands)
{
    // The first argument "corrections" switches to the other command set. Its options come before
    // the action, and whatever follows "accept" is read as a list of ids.
    const CommandLine accept = ParseCommandLine({"corrections", "--corrections", "/x.sqlite", "accept", "3", "12"});
    ASSERT_EQ(accept.error, "");
    EXPECT_EQ(accept.kind, CommandLine::Kind::Corrections);
    EXPECT_EQ(accept.corrections.correctionsFile, "/x.sqlite");
    EXPECT_EQ(accept.corrections.action, CorrectionsAction::Accept);
    EXPECT_EQ(accept.corrections.ids, (std::vector<std::int64_t>{3, 12}));
    // Without a status the list shows the new corrections; "all" has to be asked for.
    EXPECT_EQ(ParseCommandLine({"corrections", "list"}).corrections.status, "new");
    EXPECT_EQ(ParseCommandLine({"corrections", "list", "all"}).corrections.status, "all");
    EXPECT_EQ(ParseCommandLine({"corrections", "export"}).corrections.action, CorrectionsAction::Export);
    // An action is required, and accept needs at least one id. Ids are numbers from 1 up, so "0"
    // is refused like "x". Export takes no argument, so a stray word is an error and is not
    // ignored.
    for (const std::vector<std::string> &arguments : std::vector<std::vector<std::string>>{
             {"corrections"},
             {"corrections", "accept"},
             {"corrections", "reject", "x"},
             {"corrections", "reject", "0"},
             {"corrections", "list", "old"},
             {"corrections", "export", "now"},
             {"corrections", "drop"},
         })
        EXPECT_NE(ParseCommandLine(arguments).error, "") << arguments.back();
}

TEST(SiteCorrectionForm, RangesAndTextsAreChecked)
{
    // The values stand in the order start, end, country, the more detailed network text, note.
    // When first is set, last must be set too, since both are compared with the parsed range.
    struct Case {
        CorrectionFormValues values;
        const char *first;  // nullptr: refused
        const char *last;
    };
    // One character too many: 61 are refused, while the 60 Chinese characters below pass although
    // they take 180 bytes. The limit counts characters, not bytes.
    const std::string longText(61, 'x');
    const std::string longChinese = [] {
        std::string text;
        for (int i = 0; i < 60; ++i)
            text += "中";
        return text;
    }();
    const Case cases[] = {
        {{"1.2.3.4", "", "中国", "", ""}, "1.2.3.4", "1.2.3.4"},
        {{" 1.2.3.0/24 ", "", "中国", "电信", "note\nline two"}, "1.2.3.0", "1.2.3.255"},
        {{"1.2.3.0", "1.2.4.255", "中国", "", ""}, "1.2.3.0", "1.2.4.255"},
        {{"2001:db8::/48", "", "文档", "", ""}, "2001:db8::", "2001:db8:0:ffff:ffff:ffff:ffff:ffff"},
        // As typed with a Chinese input method, or pasted with blanks around.
        {{"\u3000１．２．３．０", "1。2。3。9\u00A0", "中国", "", ""}, "1.2.3.0", "1.2.3.9"},
        {{"1.2.3.0 1.2.3.9", "", "中国", "", ""}, nullptr, nullptr},
        {{"1.2.3.4", "", longChinese, "", ""}, "1.2.3.4", "1.2.3.4"},
        {{"", "", "中国", "", ""}, nullptr, nullptr},
        {{"300.1.1.1", "", "中国", "", ""}, nullptr, nullptr},
        {{"1.2.3.4", "1.2.3.3", "中国", "", ""}, nullptr, nullptr},
        {{"1.2.3.4", "::1", "中国", "", ""}, nullptr, nullptr},
        {{"1.2.3.0/24", "1.2.3.9", "中国", "", ""}, nullptr, nullptr},
        {{"1.2.3.4", "", "", "电信", ""}, nullptr, nullptr},
        {{"1.2.3.4", "", longText, "", ""}, nullptr, nullptr},
        {{"1.2.3.4", "", "中国", "a\nb", ""}, nullptr, nullptr},
        {{"1.2.3.4", "", "中国\xff", "", ""}, nullptr, nullptr},
        {{"1.2.3.4", "", std::string("中\0国", 5), "", ""}, nullptr, nullptr},
        {{"1.2.3.4", "", "中国", "", std::string(501, 'n')}, nullptr, nullptr},
        // What a spreadsheet would run, in the texts the CSV carries.
        {{"1.2.3.4", "", "=HYPERLINK(\"x\")", "", ""}, nullptr, nullptr},
        {{"1.2.3.4", "", "中国", "+cmd|x", ""}, nullptr, nullptr},
        {{"1.2.3.4", "", " @SUM(1)", "", ""}, nullptr, nullptr},
        {{"1.2.3.4", "", "中国", "-", ""}, nullptr, nullptr},
        {{"1.2.3.4", "", "中国", "电信-联通", "-1 = +1 @ note"}, "1.2.3.4", "1.2.3.4"},
    };
    for (const Case &c : cases) {
        const CorrectionCheck check = CheckCorrection(c.values);
        // A refusal must come with at least one problem, so that the sender can be told why. The
        // continue keeps the empty correction from being read below.
        if (!c.first) {
            EXPECT_FALSE(check.correction) << c.values.start << " " << c.values.country;
            EXPECT_FALSE(check.problems.empty());
            continue;
        }
        // Asserted because the next lines dereference the correction. The first problem is read
        // only if there is one, since the message is built from the same result.
        ASSERT_TRUE(check.correction) << c.values.start << ": " << (check.problems.empty() ? "" : check.problems[0]);
        EXPECT_EQ(tarnwell::AddressText(check.correction->first), c.first);
        EXPECT_EQ(tarnwell::AddressText(check.correction->last), c.last);
    }
    // The stored text is the trimmed one, not the one that was typed.
    EXPECT_EQ(CheckCorrection({"1.2.3.4", "", " 中国 ", " x ", " n "}).correction->country, "中国");
    EXPECT_EQ(CheckCorrection({"1.2.3.4", "", "中国", "=1+1", ""}).problems,
              std::vector<std::string>{"网络或详细位置不能以 = + - @ 开头 (电子表格会把它当作公式)"});
    // A browser sends the note's line breaks as CR LF; they count and are kept as one LF each.
    const std::string noteOfLines = std::string(249, 'n') + "\r\n\r" + std::string(249, 'n');
    const std::optional<Correction> withLines = CheckCorrection({"1.2.3.4", "", "中国", "", noteOfLines}).correction;
    ASSERT_TRUE(withLines);
    EXPECT_EQ(withLines->note, std::string(249, 'n') + "\n\n" + std::string(249, 'n'));
}

// The limiter gets the time as an argument, so the tests move it by adding to this fixed point and
// never have to wait.
RateLimiter::Clock::time_point Start()
{
    using namespace std::chrono_literals;
    return RateLimiter::Clock::time_point{} + 100h;
}

TEST(SiteRateLimiter, EachSenderHasItsOwnBucket)
{
    using namespace std::chrono_literals;
    const auto start = Start();
    // The four numbers are tokens an hour for a sender, for a /48 and for everyone, then the
    // number of senders remembered. The last three are set high here so that only the sender's own
    // bucket can refuse.
    RateLimiter limiter({4, 100, 1000, 1000});
    const tarnwell::IpAddress one = *tarnwell::ReadAddress("192.0.2.1", tarnwell::kSiteForms);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(limiter.Take(one, start).allowed);
    EXPECT_FALSE(limiter.Take(one, start).allowed);
    // Another IPv4 address is another sender.
    EXPECT_TRUE(limiter.Take(*tarnwell::ReadAddress("192.0.2.2", tarnwell::kSiteForms), start).allowed);
    // A quarter of an hour gives one back, and not more than the bucket holds.
    EXPECT_TRUE(limiter.Take(one, start + 15min).allowed);
    // The one token that came back in 15 minutes has just been used.
    EXPECT_FALSE(limiter.Take(one, start + 15min).allowed);
    // At 4 an hour, 30 hours would add up to 120 tokens, but the bucket stops at 4, so the fifth
    // try is refused.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(limiter.Take(one, start + 30h).allowed);
    EXPECT_FALSE(limiter.Take(one, start + 30h).allowed);

    // One IPv6 /64 is one sender.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(
            limiter.Take(*tarnwell::ReadAddress("2001:db8::" + std::to_string(i + 1), tarnwell::kSiteForms), start)
                .allowed);
    // The address looks different but shares its first 64 bits with the four before it, which used
    // up the bucket.
    EXPECT_FALSE(limiter.Take(*tarnwell::ReadAddress("2001:db8::ffff:1", tarnwell::kSiteForms), start).allowed);
    // The next /64 has a bucket of its own, although both lie in one /48. The time has gone back
    // from start + 30h to start, and the bucket shared by everyone must still let the sender
    // through.
    EXPECT_TRUE(limiter.Take(*tarnwell::ReadAddress("2001:db8:0:1::1", tarnwell::kSiteForms), start).allowed);
}

// Retry-After is when the bucket that ran dry holds a whole token again.
TEST(SiteRateLimiter, RefusalsSayWhenATokenReturns)
{
    using namespace std::chrono_literals;
    const auto start = Start();
    RateLimiter limiter({20, 100, 1000, 1000});
    const tarnwell::IpAddress one = *tarnwell::ReadAddress("192.0.2.1", tarnwell::kSiteForms);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(limiter.Take(one, start).allowed);
    // 20 an hour: one every 180 s.
    EXPECT_EQ(limiter.Take(one, start).retryAfter, 180s);
    // The token is due at 180 s and 100 s have passed, which leaves 80. The earlier refusal did
    // not restart the wait.
    EXPECT_EQ(limiter.Take(one, start + 100s).retryAfter, 80s);
    // Half a second is left and is rounded up. Rounded down it would be 0, and a client obeying it
    // would come back too early.
    EXPECT_EQ(limiter.Take(one, start + 179500ms).retryAfter, 1s);
    EXPECT_TRUE(limiter.Take(one, start + 180s).allowed);

    // A rate of 0 never yields a token, so no waiting time is true and none is given.
    RateLimiter closed({0, 100, 1000, 1000});
    const RateLimiter::Decision never = closed.Take(one, start);
    EXPECT_FALSE(never.allowed);
    EXPECT_EQ(never.retryAfter, std::nullopt);
}

// A /48 and everyone together have budgets of their own; a refusal takes no
// token from any bucket.
TEST(SiteRateLimiter, WiderBudgetsBoundManyNetworks)
{
    using namespace std::chrono_literals;
    const auto start = Start();
    // A sender has 2 tokens and its /48 has 5. Five /64s taking one each empty the /48 while every
    // one of them still has a token left.
    RateLimiter limiter({2, 5, 1000, 1000});
    const auto in48 = [](int site, int net) {
        return *tarnwell::ReadAddress("2001:db8:" + std::to_string(site) + ":" + std::to_string(net) + "::1",
                                      tarnwell::kSiteForms);
    };
    for (int net = 0; net < 5; ++net)
        EXPECT_TRUE(limiter.Take(in48(1, net), start).allowed) << net;
    const RateLimiter::Decision site = limiter.Take(in48(1, 9), start);
    EXPECT_FALSE(site.allowed);
    EXPECT_EQ(site.retryAfter, 720s);  // 5 an hour
    // The /64 refused there lost nothing: its two tokens wait for the /48.
    EXPECT_TRUE(limiter.Take(in48(1, 9), start + 720s).allowed);
    // This second take shows that the refusal cost nothing. The /64 gains only 0.4 of a token in
    // 720 s: from 2 tokens it keeps 1 after the first take and has 1.4 now. Had the refusal taken
    // one, it would have 0.8 here and be refused.
    EXPECT_TRUE(limiter.Take(in48(1, 9), start + 1440s).allowed);

    // Everyone together: 3 an hour, whoever sends.
    RateLimiter all({100, 100, 3, 1000});
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(
            all.Take(*tarnwell::ReadAddress("198.51.100." + std::to_string(i), tarnwell::kSiteForms), start).allowed);
    // An IPv6 sender who has sent nothing yet is refused because three IPv4 senders used up the
    // total. The wait is 3600 / 3 = 1200 s.
    const RateLimiter::Decision total = all.Take(*tarnwell::ReadAddress("2001:db8:7::1", tarnwell::kSiteForms), start);
    EXPECT_FALSE(total.allowed);
    EXPECT_EQ(total.retryAfter, 1200s);
    EXPECT_TRUE(all.Take(*tarnwell::ReadAddress("2001:db8:7::1", tarnwell::kSiteForms), start + 1200s).allowed);
}

TEST(SiteRateLimiter, AFloodNeverShutsOutANewSender)
{
    using namespace std::chrono_literals;
    const auto start = Start();
    // Only three senders are remembered, and the two wider budgets are far out of reach, so they
    // cannot be what refuses.
    RateLimiter limiter({2, 1000000, 1000000, 3});
    const auto address = [](int i) {
        return *tarnwell::ReadAddress("198.51.100." + std::to_string(i), tarnwell::kSiteForms);
    };
    // Fills the memory with three senders and empties the bucket of each. Every call carries the
    // same time, so the time alone cannot tell which sender has been idle longest.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(limiter.Take(address(i), start).allowed);
        EXPECT_TRUE(limiter.Take(address(i), start).allowed);
        EXPECT_FALSE(limiter.Take(address(i), start).allowed);
    }
    // Every remembered sender is still limited, and a new one is let in;
    // the idlest (1) is forgotten for it, the others kept.
    EXPECT_TRUE(limiter.Take(address(4), start).allowed);
    // Still refused, so making room for the new sender did not reset this one.
    EXPECT_FALSE(limiter.Take(address(3), start).allowed);
    // A forgotten sender comes back as a new one with a full bucket, and again a place is made for
    // it.
    EXPECT_TRUE(limiter.Take(address(1), start).allowed);
}

}  // namespace
}  // namespace site
