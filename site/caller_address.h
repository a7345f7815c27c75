// Whose address a request answers: the socket's peer, unless that peer is a
// proxy the administrator trusts; then the address that proxy reports. Headers
// from anyone else are ignored, so a client cannot choose its own answer.
#pragma once

#include "address_text.h"

#include <optional>
#include <string_view>
#include <vector>

namespace site {

// `forwardedFor` is every X-Forwarded-For header of the request, joined by
// commas in the order received; `realIp` the X-Real-IP header (empty: none).
// Walking X-Forwarded-For from the right, each hop is believed only while the
// address that reported it is trusted: the answer is the right-most hop not in
// `trusted`. A hop that is no address ends the walk at the proxy that sent it.
// Without X-Forwarded-For, X-Real-IP from a trusted peer is believed.
Address CallerAddress(const Address &peer, const std::vector<Network> &trusted, std::string_view forwardedFor,
                      std::string_view realIp);

bool IsTrusted(const std::vector<Network> &trusted, const Address &address);

}  // namespace site
