// The site's pages for browsers: the lookup page at /ip/, the thank-you page
// after a correction and the page that says why a correction was refused.
// Plain HTML5 in Chinese, no script and nothing fetched from elsewhere; every
// text that comes from a request or a database is escaped.
#pragma once

#include "answer.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace site {

// `text` safe inside an element or a quoted attribute; bytes that are not
// UTF-8 and control characters become U+FFFD.
std::string EscapeHtml(std::string_view text);

// What the correction form shows (refilled after a refusal).
struct CorrectionFormValues {
    std::string start, end, country, local, note;
};

struct LookupPage {
    // The address asked about, or the visitor's own (askedFor empty).
    std::optional<Answer> answer;
    std::string askedFor;
    // Why `askedFor` was not looked up; empty when it was.
    std::string problem;
    std::vector<DatabaseRow> databases;
    // The Host the visitor asked for, for the command-line examples.
    std::string host;
};

std::string LookupPageHtml(const LookupPage &page);

std::string ThanksPageHtml();

// The form again with what was sent, under the list of problems.
std::string CorrectionRefusedHtml(const std::vector<std::string> &problems, const CorrectionFormValues &values);

// A short page for a status without a page of its own (404, 413, 429, ...).
std::string StatusPageHtml(std::string_view title, std::string_view message);

}  // namespace site
