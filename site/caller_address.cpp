#include "caller_address.h"

#include "network.h"
#include "text_fields.h"

#include <strings.h>

namespace site {

namespace {

// `text` cut at each `separator` outside a quoted string, each piece trimmed.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    bool quoted = false;
    std::size_t begin = 0;
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (at == text.size() || (text[at] == separator && !quoted)) {
            pieces.push_back(Trim(text.substr(begin, at - begin)));
            begin = at + 1;
        } else if (text[at] == '"') {
            quoted = !quoted;
        } else if (text[at] == '\\' && quoted) {
            ++at;
        }
    }
    return pieces;
}

// A quoted-string's content, its escapes undone; any other text as it is.
std::string Unquoted(std::string_view text)
{
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return std::string(text);
    std::string content;
    for (std::size_t at = 1; at + 1 < text.size(); ++at) {
        if (text[at] == '\\' && at + 2 < text.size())
            ++at;
        content += text[at];
    }
    return content;
}

// The address of an RFC 7239 node, "192.0.2.1:80" or "[2001:db8::1]:80"
// with the port left out; other nodes as they are, which no address reads.
std::string NodeAddress(std::string_view node)
{
    if (!node.empty() && node.front() == '[') {
        const std::size_t close = node.find(']');
        const std::string_view rest = close == std::string_view::npos ? "" : node.substr(close + 1);
        if (close != std::string_view::npos && (rest.empty() || rest.front() == ':'))
            return std::string(node.substr(1, close - 1));
        return std::string(node);
    }
    const std::size_t colon = node.find(':');
    if (colon != std::string_view::npos && node.find(':', colon + 1) == std::string_view::npos)
        return std::string(node.substr(0, colon));
    return std::string(node);
}

std::string ForwardedFor(std::string_view element)
{
    for (const std::string_view pair : Split(element, ';')) {
        const std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos && Trim(pair.substr(0, equals)).size() == 3 &&
            strncasecmp(pair.data(), "for", 3) == 0)
            return NodeAddress(Unquoted(Trim(pair.substr(equals + 1))));
    }
    return {};
}

}  // namespace

std::optional<ForwardedHeader> ForwardedHeaderNamed(std::string_view name)
{
    for (const ForwardedHeader header :
         {ForwardedHeader::XForwardedFor, ForwardedHeader::XRealIp, ForwardedHeader::Forwarded}) {
        const std::string_view known = ForwardedHeaderName(header);
        if (name.size() == known.size() && strncasecmp(name.data(), known.data(), known.size()) == 0)
            return header;
    }
    return std::nullopt;
}

const char *ForwardedHeaderName(ForwardedHeader header)
{
    switch (header) {
    case ForwardedHeader::XRealIp:
        return "X-Real-IP";
    case ForwardedHeader::Forwarded:
        return "Forwarded";
    case ForwardedHeader::XForwardedFor:
        break;
    }
    return "X-Forwarded-For";
}

std::vector<std::string> ForwardedHops(ForwardedHeader header, std::string_view values)
{
    std::vector<std::string> hops;
    if (Trim(values).empty())
        return hops;
    for (const std::string_view item : Split(values, ','))
        hops.push_back(header == ForwardedHeader::Forwarded ? ForwardedFor(item) : std::string(item));
    return hops;
}

bool IsTrusted(const std::vector<tarnwell::Network> &trusted, const tarnwell::IpAddress &address)
{
    for (const tarnwell::Network &network : trusted)
        if (tarnwell::Contains(network, address))
            return true;
    return false;
}

tarnwell::IpAddress CallerAddress(const tarnwell::IpAddress &peer, const std::vector<tarnwell::Network> &trusted,
                                  const std::vector<std::string> &hops)
{
    tarnwell::IpAddress caller = peer;
    for (auto hop = hops.rbegin(); hop != hops.rend() && IsTrusted(trusted, caller); ++hop) {
        const std::optional<tarnwell::IpAddress> reported = tarnwell::ReadAddress(*hop, tarnwell::kSiteForms);
        if (!reported)
            break;
        caller = *reported;
    }
    return caller;
}

}  // namespace site
