/*
 * Builds complete HTML documents as strings from plain values and keeps no state between calls.
 * Each page begins with Head, which leaves the main, body and html elements open, then adds its
 * sections, and ends with Tail, which closes them. Text from outside is passed around raw and goes
 * through EscapeHtml once, at the point where it joins the markup. The correction form is shared:
 * the lookup page prefills its start address, and the refusal page fills it with what was sent.
 */
#include "html_page.h"

#include "address_writer.h"
#include "text_fields.h"

namespace site {

namespace {

// Colours are variables so that the system's dark mode (prefers-color-scheme)
// only swaps them; one column that narrows to a phone's width.
constexpr std::string_view kStyle =
    ":root{color-scheme:light dark;--bg:#f4f6f9;--card:#fff;--text:#1d2330;--muted:#5b6472;--line:#d9dee6;"
    "--accent:#1a66cc;--on-accent:#fff;--problem:#b3261e;--field:#fff}"
    "@media (prefers-color-scheme:dark){:root{--bg:#111317;--card:#1b1e24;--text:#e5e8ec;--muted:#9aa3ae;"
    "--line:#353b45;--accent:#6aa8ff;--on-accent:#0b1320;--problem:#ff8f85;--field:#13161b}}"
    "*{box-sizing:border-box}"
    "body{font-family:system-ui,\"PingFang SC\",\"Noto Sans CJK SC\",\"Microsoft YaHei\",sans-serif;margin:0;"
    "padding:1rem;line-height:1.6;color:var(--text);background:var(--bg)}"
    "main{max-width:44rem;margin:0 auto}"
    "h1{font-size:1.5rem;margin:.4rem 0 1rem}h2{font-size:1.1rem;margin:0 0 .6rem}"
    "section,#lookup-form{background:var(--card);border:1px solid var(--line);border-radius:.6rem;"
    "padding:1rem 1.1rem;margin:0 0 1rem}section>p:first-child{margin-top:0}section>p:last-child{margin-bottom:0}"
    "dl{display:grid;grid-template-columns:auto 1fr;gap:.3em 1em;margin:0}dt{color:var(--muted)}"
    "dd{margin:0;overflow-wrap:anywhere}#result-ip{font-size:1.4rem;font-weight:600}"
    "label{display:block;margin-top:.7em;font-size:.95em}label:first-child{margin-top:0}"
    "input,textarea{width:100%;padding:.5em .6em;font:inherit;color:var(--text);background:var(--field);"
    "border:1px solid var(--line);border-radius:.4rem}"
    "input:focus,textarea:focus{outline:2px solid var(--accent);outline-offset:1px}"
    "button{margin-top:.8em;padding:.45em 1.6em;font:inherit;color:var(--on-accent);background:var(--accent);"
    "border:0;border-radius:.4rem;cursor:pointer}"
    "table{border-collapse:collapse;width:100%;font-size:.95em}"
    "th,td{text-align:left;padding:.3em .4em;border-bottom:1px solid var(--line);white-space:nowrap}"
    "td:last-child{white-space:normal;overflow-wrap:anywhere}"
    "th{color:var(--muted);font-weight:normal}"
    "a{color:var(--accent)}.problem{color:var(--problem)}"
    "code{font-family:ui-monospace,monospace;overflow-wrap:anywhere}"
    "footer{margin-top:1.5rem;font-size:.85em;color:var(--muted);text-align:center}"
    "@media (max-width:30rem){body{padding:.6rem}section,#lookup-form{padding:.8rem}}";

// Goes into the correction form without escaping, so an edit here must already be valid HTML text.
constexpr std::string_view kLinkLine = "请告知我们错误的IP地址、新IP地址,以便及时更新,谢谢!";

// Only these limits are shown to the browser; the server checks its own.
constexpr int kAddressMaxLength = 64;

// Escapes `title` itself, so callers pass it raw. What follows the returned text lands inside the
// open main element, and the page is well formed only once Tail has been added.
std::string Head(std::string_view title)
{
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<meta name=\"color-scheme\" content=\"light dark\">\n<title>";
    html += EscapeHtml(title);
    html += "</title>\n<style>";
    html += kStyle;
    html += "</style>\n</head>\n<body>\n<main>\n";
    return html;
}

// Closes what Head opened, in reverse order; sections must be closed before this is added.
std::string Tail()
{
    return "<footer>\n<p>IPv6数据含 <a href=\"https://db-ip.com\">IP Geolocation by DB-IP</a> 的资料。</p>\n"
           "</footer>\n</main>\n</body>\n</html>\n";
}

// A host name, an IPv4 address or a bracketed IPv6 one, with its port:
// anything else the visitor's Host header holds is not shown as a command.
bool IsPlainHost(std::string_view host)
{
    constexpr std::size_t kLongestHost = 261;  // a 255-byte name and ":65535"
    // Looks at length and characters only, not at whether the parts form a real address.
    // "example.org:8080" and "[::1]:80" pass; a space, a quote, ";", "$" or "/" fails, and so does
    // an empty host.
    return !host.empty() && host.size() <= kLongestHost &&
           host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]") ==
               std::string_view::npos;
}

// Copyable commands for this very site.
std::string CommandLineSection(std::string_view host)
{
    // A host that fails the check is replaced by a fixed placeholder, so the section is still
    // shown but its commands need the site's name filled in.
    const std::string site = IsPlainHost(host) ? EscapeHtml(host) : "本站地址";
    return "<section id=\"command-line\">\n<h2>命令行</h2>\n<p>本机外网IP: <code id=\"command-getip\">curl " + site +
           "/getip</code></p>\n<p>JSON: <code id=\"command-json\">curl " + site +
           "/json?ip=8.8.8.8</code></p>\n</section>\n";
}

// Only `value` is escaped. The id, name, label and `extra` are added as they stand, so they must
// come from the program and never from a request.
std::string Input(std::string_view id, std::string_view name, std::string_view label, std::string_view value,
                  std::string_view extra)
{
    std::string html = "<label for=\"";
    html += id;
    html += "\">";
    html += label;
    html += "</label>\n<input id=\"";
    html += id;
    html += "\" name=\"";
    html += name;
    html += "\" type=\"text\" value=\"";
    html += EscapeHtml(value);
    html += "\"";
    // Follows the closing quote of the value directly, so `extra` has to begin with a space to
    // stay a separate attribute.
    html += extra;
    html += ">\n";
    return html;
}

// The form names no encoding, so a browser sends application/x-www-form-urlencoded, the one type
// HttpConnection::Answer takes for a correction. The maxlength limits count UTF-16 units, not
// bytes: 60 common Chinese characters fit the country box and are 180 bytes in UTF-8.
std::string CorrectionForm(const CorrectionFormValues &values)
{
    std::string html = "<section id=\"correction\">\n<h2>纠错与新增</h2>\n<p>";
    html += kLinkLine;
    html += "</p>\n<form id=\"correction-form\" method=\"post\" action=\"/ip/correction\">\n";
    html += Input("correction-start", "start", "IP地址或网段 (如 1.2.3.0/24)", values.start,
                  " required maxlength=\"64\" autocomplete=\"off\" spellcheck=\"false\"");
    html += Input("correction-end", "end", "结束IP (可不填)", values.end,
                  " maxlength=\"64\" autocomplete=\"off\" spellcheck=\"false\"");
    html += Input("correction-country", "country", "地区", values.country, " required maxlength=\"60\"");
    html += Input("correction-local", "local", "网络或详细位置", values.local, " maxlength=\"60\"");
    html +=
        "<label for=\"correction-note\">说明 (可不填)</label>\n"
        "<textarea id=\"correction-note\" name=\"note\" rows=\"3\" maxlength=\"500\">";
    html += EscapeHtml(values.note);
    html += "</textarea>\n<button id=\"correction-submit\" type=\"submit\">提交</button>\n</form>\n</section>\n";
    return html;
}

// The fields read from the two texts, each where the texts give it.
void AppendFieldRows(std::string &html, const tarnwell::AnswerFields &fields)
{
    // Number 64500 with the name "Example" gives "AS64500 Example". Number 0 means no AS is known
    // and gives an empty string, which drops the row below.
    const std::string as = fields.asNumber != 0 ? "AS" + std::to_string(fields.asNumber) + " " + fields.asName : "";
    const struct {
        const char *term, *id;
        const std::string &value;
    } rows[] = {
        {"省份", "result-province", fields.subdivision.zh},
        {"城市", "result-city", fields.city},
        {"运营商", "result-operator", fields.operatorName},
        {"AS", "result-as", as},
    };
    // A field without a value leaves out its whole row, so the ids listed above are present in the
    // page only when there is something to show.
    for (const auto &row : rows) {
        if (row.value.empty())
            continue;
        html.append("<dt>").append(row.term).append("</dt><dd id=\"").append(row.id).append("\">");
        html += EscapeHtml(Trim(row.value));
        html += "</dd>\n";
    }
}

// The heading depends on `askedFor` alone, while the problem and the answer are tested separately:
// either, both or neither may appear.
std::string AnswerSection(const LookupPage &page)
{
    std::string html = "<section id=\"answer\">\n<h2>";
    html += page.askedFor.empty() ? "您的IP地址" : "查询结果";
    html += "</h2>\n";
    if (!page.problem.empty()) {
        html += "<p id=\"problem\" class=\"problem\">";
        html += EscapeHtml(page.problem);
        html += ": <code id=\"problem-input\">";
        html += EscapeHtml(page.askedFor);
        html += "</code></p>\n";
    }
    if (page.answer) {
        // Each answer that reaches this point must have `read` set, since its fields are read
        // below without a null check.
        const Answer &answer = *page.answer;
        html += "<dl id=\"result\">\n<dt>IP</dt><dd id=\"result-ip\">";
        html += EscapeHtml(tarnwell::AddressText(answer.address));
        html += "</dd>\n<dt>类型</dt><dd id=\"result-family\">";
        html += answer.address.ipv6() ? "IPv6" : "IPv4";
        html += "</dd>\n<dt>地区</dt><dd id=\"result-country\">";
        html += EscapeHtml(answer.country);
        html += "</dd>\n<dt>网络</dt><dd id=\"result-local\">";
        html += EscapeHtml(answer.local);
        html += "</dd>\n";
        AppendFieldRows(html, answer.read->fields);
        html += "</dl>\n";
    }
    html += "</section>\n";
    return html;
}

// Sends the address as the query's `ip` value. Submitting an empty box is the same as giving no
// address, because HttpConnection::Answer ignores an empty `ip`.
std::string LookupForm(std::string_view value)
{
    std::string html = "<form id=\"lookup-form\" method=\"get\" action=\"/ip/\">\n";
    // The limit's text is a temporary string; it lives until the call ends, and Input has copied
    // it by then.
    html += Input("lookup-ip", "ip", "查询其他IP地址 (IPv4 或 IPv6)", value,
                  " maxlength=\"" + std::to_string(kAddressMaxLength) + "\" autocomplete=\"off\" spellcheck=\"false\"");
    html += "<button id=\"lookup-submit\" type=\"submit\">查询</button>\n</form>\n";
    return html;
}

std::string DatabaseSection(const std::vector<DatabaseRow> &databases)
{
    std::string html = "<section id=\"databases\">\n<h2>已加载的数据库</h2>\n";
    // Without databases this returns early and must close the section itself, since the closing
    // tags at the end belong to the table.
    if (databases.empty())
        return html + "<p id=\"no-databases\">未加载IP数据库</p>\n</section>\n";
    html += "<table>\n<thead><tr><th>文件</th><th>记录数</th><th>版本</th></tr></thead>\n<tbody>\n";
    for (const DatabaseRow &row : databases) {
        html += "<tr><td>";
        html += EscapeHtml(row.file);
        html += "</td><td>";
        html += std::to_string(row.records);
        html += "</td><td>";
        html += EscapeHtml(row.edition);
        html += "</td></tr>\n";
    }
    return html + "</tbody>\n</table>\n</section>\n";
}

}  // namespace

// Works in one pass, so the "&" of an entity just written is not escaped again: "<a&b>" becomes
// "&lt;a&amp;b&gt;". Text that is already escaped would be escaped twice, so pass it raw.
std::string EscapeHtml(std::string_view text)
{
    // Done first so that the loop can go byte by byte: in valid UTF-8 the bytes of a multibyte
    // character are all 0x80 or above and cannot match a case below.
    const std::string valid = ValidUtf8(text);
    std::string html;
    // A lower bound, since each byte yields at least one byte of output; escapes make the string
    // grow past it.
    html.reserve(valid.size());
    for (const char byte : valid) {
        switch (byte) {
        case '&':
            html += "&amp;";
            break;
        case '<':
            html += "&lt;";
            break;
        case '>':
            html += "&gt;";
            break;
        case '"':
            html += "&quot;";
            break;
        case '\'':
            html += "&#39;";
            break;
        // Both are below 0x20 and would be replaced in the default branch, so they need their own
        // case to keep line breaks and tabs.
        case '\n':
        case '\t':
            html += byte;
            break;
        default:
            // The cast matters where char is signed: byte 0xE4, the start of many Chinese
            // characters, would be negative there, count as below 0x20 and be replaced.
            if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F)
                html += "\xEF\xBF\xBD";
            else
                html += byte;
        }
    }
    return html;
}

std::string LookupPageHtml(const LookupPage &page)
{
    std::string html = Head("IP地址查询");
    html += "<h1>IP地址查询</h1>\n";
    html += AnswerSection(page);
    html += LookupForm(page.askedFor);
    html += DatabaseSection(page.databases);
    // The form starts out with the address just looked up, or the visitor's own, so that it can be
    // corrected without retyping. Without an answer all its fields stay empty.
    CorrectionFormValues values;
    if (page.answer)
        values.start = tarnwell::AddressText(page.answer->address);
    html += CorrectionForm(values);
    html += CommandLineSection(page.host);
    return html + Tail();
}

std::string ThanksPageHtml()
{
    std::string html = Head("感谢您的反馈");
    html +=
        "<h1 "
        "id=\"thanks\">感谢您的反馈</h1>\n<section>\n<p>我们已收到您提交的IP地址信息，审核后将用于更新数据库。</p>\n"
        "<p><a id=\"back\" href=\"/ip/\">返回IP地址查询</a></p>\n</section>\n";
    return html + Tail();
}

// Both the problems and the values are taken raw; the values are escaped inside CorrectionForm, so
// the visitor gets the text back in the boxes to change and send again.
std::string CorrectionRefusedHtml(const std::vector<std::string> &problems, const CorrectionFormValues &values)
{
    std::string html = Head("提交未成功");
    html += "<h1>提交未成功</h1>\n<ul id=\"correction-problems\" class=\"problem\">\n";
    for (const std::string &problem : problems) {
        html += "<li>";
        html += EscapeHtml(problem);
        html += "</li>\n";
    }
    html += "</ul>\n";
    html += CorrectionForm(values);
    return html + Tail();
}

// `title` is used twice, in the head and as the heading, and is escaped separately for each. Both
// arguments are plain text: markup in `message` would be shown as characters.
std::string StatusPageHtml(std::string_view title, std::string_view message)
{
    std::string html = Head(title);
    html += "<h1>";
    html += EscapeHtml(title);
    html += "</h1>\n<section>\n<p>";
    html += EscapeHtml(message);
    html += "</p>\n<p><a href=\"/ip/\">返回IP地址查询</a></p>\n</section>\n";
    return html + Tail();
}

}  // namespace site
