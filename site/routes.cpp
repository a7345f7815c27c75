#include "routes.h"

#include "text_fields.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <tuple>

namespace site {

Endpoint EndpointOf(std::string_view path)
{
    if (path == "/")
        return Endpoint::Root;
    if (path == "/getip")
        return Endpoint::GetIp;
    if (path == "/json")
        return Endpoint::Json;
    if (path == "/country")
        return Endpoint::Country;
    if (path == "/city")
        return Endpoint::City;
    if (path == "/asn")
        return Endpoint::Asn;
    if (path == "/healthz")
        return Endpoint::Health;
    if (path == "/metrics")
        return Endpoint::Metrics;
    if (path == "/ip/" || path == "/ip")
        return Endpoint::Page;
    if (path == "/ip/correction")
        return Endpoint::Correction;
    if (path == "/ip/thanks")
        return Endpoint::Thanks;
    return Endpoint::Unknown;
}

bool IsFieldEndpoint(Endpoint endpoint)
{
    return endpoint == Endpoint::Country || endpoint == Endpoint::City || endpoint == Endpoint::Asn;
}

std::string_view AllowedMethods(Endpoint endpoint)
{
    return endpoint == Endpoint::Correction ? "POST" : "GET, HEAD";
}

bool MethodAllowed(Endpoint endpoint, std::string_view method)
{
    if (endpoint == Endpoint::Correction)
        return method == "POST";
    return method == "GET" || method == "HEAD";
}

namespace {

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The q parameter of a media range (the text after its type), 0 to 1000;
// 1000 when absent, 0 when it is no valid qvalue.
int Quality(std::string_view parameters)
{
    const std::string lower = Lower(parameters);
    for (std::size_t at = lower.find(';'); at != std::string::npos; at = lower.find(';', at + 1)) {
        std::string_view parameter = Trim(std::string_view(lower).substr(at + 1));
        parameter = parameter.substr(0, parameter.find(';'));
        if (parameter.substr(0, 2) != "q=")
            continue;
        const std::string_view value = Trim(parameter.substr(2));
        // qvalue = ( "0" [ "." 0*3DIGIT ] ) / ( "1" [ "." 0*3("0") ] )
        if (value.empty() || (value[0] != '0' && value[0] != '1') || value.size() > 5 ||
            (value.size() > 1 && value[1] != '.') ||
            value.find_first_not_of("0123456789", std::min<std::size_t>(2, value.size())) != std::string_view::npos)
            return 0;
        if (value[0] == '1')
            return value.find_first_not_of('0', 2) == std::string_view::npos ? 1000 : 0;
        int thousandths = 0;
        int scale = 100;
        for (std::size_t i = 2; i < value.size(); ++i, scale /= 10)
            thousandths += (value[i] - '0') * scale;
        return thousandths;
    }
    return 1000;
}

// How well a media range matches each form: 3 named outright, 2 by its
// type's wildcard, 1 by */*, 0 not at all.
struct FormMatch {
    Format format;
    std::string_view exact[2];
    std::string_view typeWildcard;
};

constexpr FormMatch kForms[] = {
    {Format::Html, {"text/html", "application/xhtml+xml"}, "text/*"},
    {Format::Json, {"application/json", {}}, "application/*"},
    {Format::Plain, {"text/plain", {}}, "text/*"},
};

int Specificity(const FormMatch &form, std::string_view range)
{
    if (range == form.exact[0] || (!form.exact[1].empty() && range == form.exact[1]))
        return 3;
    if (range == form.typeWildcard)
        return 2;
    return range == "*/*" ? 1 : 0;
}

}  // namespace

Format PreferredFormat(std::string_view accept, bool pageAllowed)
{
    struct Choice {
        int specificity = 0;
        int quality = 0;
    } choices[3];
    while (!accept.empty()) {
        const std::size_t comma = accept.find(',');
        const std::string_view item = accept.substr(0, comma);
        accept = comma == std::string_view::npos ? std::string_view() : accept.substr(comma + 1);
        const std::size_t semicolon = item.find(';');
        const std::string range = Lower(Trim(item.substr(0, semicolon)));
        const int quality = semicolon == std::string_view::npos ? 1000 : Quality(item.substr(semicolon));
        for (std::size_t i = 0; i < 3; ++i) {
            const int specificity = Specificity(kForms[i], range);
            // The most specific range decides; among equally specific ones
            // the best quality.
            if (specificity > choices[i].specificity ||
                (specificity > 0 && specificity == choices[i].specificity && quality > choices[i].quality))
                choices[i] = {specificity, quality};
        }
    }
    // Ties: named outright in the order page, JSON, plain; by wildcard in
    // the order plain, JSON, page.
    const auto rank = [&](std::size_t i) {
        const bool named = choices[i].specificity == 3;
        return std::tuple(choices[i].quality, named, named ? 2 - static_cast<int>(i) : static_cast<int>(i));
    };
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < 3; ++i) {
        if (choices[i].quality == 0 || (kForms[i].format == Format::Html && !pageAllowed))
            continue;
        if (!best || rank(i) > rank(*best))
            best = i;
    }
    return best ? kForms[*best].format : Format::Plain;
}

}  // namespace site
