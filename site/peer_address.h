// The caller a socket reports, in the one address type.
#pragma once

#include "ip_address.h"

#include <optional>

struct sockaddr;

namespace site {

// The address of a socket's peer; an IPv4 caller on a dual-stack socket,
// reported as ::ffff:a.b.c.d, is the IPv4 address it maps, as the site reads
// every address (tarnwell::kSiteForms).
std::optional<tarnwell::IpAddress> AddressFromSocket(const sockaddr *peer);

}  // namespace site
