// The C lookups' reading of an address text, shared with the typed text
// lookup: short IPv4 forms as the platform's old readers take them, and any
// text that is not IPv6 read as IPv4, with no further test. Callers that want
// to refuse other text test it first.
#pragma once

#include "ip_address.h"
#include "tarnwell.h"

namespace tarnwell {

IpAddress ReadLooseAddressW(const tw_wchar_t *text);

}  // namespace tarnwell
