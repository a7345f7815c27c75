// Addresses written back as text.
#pragma once

#include "ip_address.h"

#include <string>

namespace tarnwell {

// The usual text: a.b.c.d, or the compressed lower-case IPv6 form
// inet_ntop writes.
std::string AddressText(IpAddress address);

}  // namespace tarnwell
