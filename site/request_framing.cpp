#include "request_framing.h"

#include "text_fields.h"

#include <strings.h>

namespace site {

namespace {

bool SameName(std::string_view name, std::string_view known)
{
    return name.size() == known.size() && strncasecmp(name.data(), known.data(), known.size()) == 0;
}

}  // namespace

FramingCheck CheckFraming(unsigned version, const std::vector<std::pair<std::string_view, std::string_view>> &headers)
{
    unsigned hosts = 0;
    unsigned lengths = 0;
    // Every Transfer-Encoding header's codings, in order.
    std::vector<std::string_view> codings;
    for (const auto &[name, value] : headers) {
        if (SameName(name, "Host")) {
            ++hosts;
        } else if (SameName(name, "Content-Length")) {
            ++lengths;
            // RFC 9110 lets a recipient read "23, 23" as 23; another may
            // not, so a length is digits alone.
            if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos)
                return {400, "a Content-Length that is not one number"};
        } else if (SameName(name, "Transfer-Encoding")) {
            std::string_view rest = value;
            for (;;) {
                const std::size_t comma = rest.find(',');
                codings.push_back(Trim(rest.substr(0, comma)));
                if (comma == std::string_view::npos)
                    break;
                rest.remove_prefix(comma + 1);
            }
        }
    }
    if (hosts > 1)
        return {400, "more than one Host header"};
    if (hosts == 0 && version >= 11)
        return {400, "no Host header"};
    // Two lengths, or a length beside chunked framing: two readers may take
    // the body to end at different places.
    if (lengths > 1)
        return {400, "more than one Content-Length header"};
    if (lengths > 0 && !codings.empty())
        return {400, "both Content-Length and Transfer-Encoding"};
    if (codings.empty())
        return {};
    std::size_t chunked = 0;
    bool unknown = false;
    for (const std::string_view coding : codings) {
        if (SameName(coding, "chunked"))
            ++chunked;
        else
            unknown = true;
    }
    // Chunked must be the last coding, and applied once: otherwise the
    // body's end cannot be known.
    if (chunked > 1 || (chunked == 1 && !SameName(codings.back(), "chunked")))
        return {400, "chunked is not the one last transfer coding"};
    if (unknown)
        return {501, "a transfer coding other than chunked"};
    return {};
}

std::string_view OriginForm(std::string_view path, std::string_view &authority)
{
    constexpr std::string_view kScheme = "http://";
    if (path.size() < kScheme.size() || strncasecmp(path.data(), kScheme.data(), kScheme.size()) != 0)
        return path;
    const std::string_view rest = path.substr(kScheme.size());
    const std::size_t slash = rest.find('/');
    authority = rest.substr(0, slash);
    return slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
}

bool HidesNul(std::string_view target)
{
    const std::string_view path = target.substr(0, target.find('?'));
    return path.find("%00") != std::string_view::npos;
}

}  // namespace site
