#include "routes.h"

#include "text_fields.h"

#include <cctype>
#include <string>

namespace site {

Endpoint EndpointOf(std::string_view path)
{
    if (path == "/")
        return Endpoint::Root;
    if (path == "/getip")
        return Endpoint::GetIp;
    if (path == "/json")
        return Endpoint::Json;
    if (path == "/ip/" || path == "/ip")
        return Endpoint::Page;
    if (path == "/ip/correction")
        return Endpoint::Correction;
    if (path == "/ip/thanks")
        return Endpoint::Thanks;
    return Endpoint::Unknown;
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

// True when `parameters` (the text after the media type) sets q to zero.
bool RefusedByQuality(std::string_view parameters)
{
    const std::string lower = Lower(parameters);
    for (std::size_t at = lower.find(';'); at != std::string::npos; at = lower.find(';', at + 1)) {
        std::string_view parameter = Trim(std::string_view(lower).substr(at + 1));
        parameter = parameter.substr(0, parameter.find(';'));
        if (parameter.substr(0, 2) != "q=")
            continue;
        const std::string_view value = Trim(parameter.substr(2));
        return value.find_first_not_of("0.") == std::string_view::npos;
    }
    return false;
}

}  // namespace

Format PreferredFormat(std::string_view accept, bool pageAllowed)
{
    bool html = false;
    bool json = false;
    while (!accept.empty()) {
        const std::size_t comma = accept.find(',');
        const std::string_view item = accept.substr(0, comma);
        accept = comma == std::string_view::npos ? std::string_view() : accept.substr(comma + 1);
        const std::size_t semicolon = item.find(';');
        const std::string type = Lower(Trim(item.substr(0, semicolon)));
        if (semicolon != std::string_view::npos && RefusedByQuality(item.substr(semicolon)))
            continue;
        if (type == "text/html" || type == "application/xhtml+xml")
            html = true;
        else if (type == "application/json")
            json = true;
    }
    if (html && pageAllowed)
        return Format::Html;
    if (json)
        return Format::Json;
    return Format::Plain;
}

}  // namespace site
