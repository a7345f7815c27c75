// Whose address a request answers: the socket's peer, unless that peer is a
// proxy the administrator trusts; then the address that proxy reports, in the
// one header the administrator names. Headers from anyone else, and the other
// forwarding headers from anyone at all, are ignored, so a client cannot
// choose its own answer.
#pragma once

#include "network.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace site {

enum class ForwardedHeader { XForwardedFor, XRealIp, Forwarded };

// "X-Forwarded-For", "X-Real-IP" or "Forwarded", in any case.
std::optional<ForwardedHeader> ForwardedHeaderNamed(std::string_view name);
const char *ForwardedHeaderName(ForwardedHeader header);

// The hops `values` reports, the client first: `values` is every copy of the
// header in the order received, joined by commas. X-Forwarded-For and
// X-Real-IP list addresses; Forwarded (RFC 7239) lists elements whose for=
// parameter names the node, quoted or not, an IPv6 address in brackets, a
// port after either. A hop that names no address (unknown, an obfuscated
// name, an element without for=) is kept as its text and reads as no address.
std::vector<std::string> ForwardedHops(ForwardedHeader header, std::string_view values);

// Walking `hops` from the right, each is believed only while the address that
// reported it is trusted: the answer is the right-most hop not in `trusted`.
// A hop that is no address ends the walk at the proxy that sent it.
tarnwell::IpAddress CallerAddress(const tarnwell::IpAddress &peer, const std::vector<tarnwell::Network> &trusted,
                                  const std::vector<std::string> &hops);

bool IsTrusted(const std::vector<tarnwell::Network> &trusted, const tarnwell::IpAddress &address);

}  // namespace site
