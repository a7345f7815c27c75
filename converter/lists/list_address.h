// Addresses as the range lists and the user's range table write them: the
// strict reader with the lists' forms (tarnwell::kListForms), and the two
// forms only the lists use. A text that is not one of them is an error for
// the line that holds it, never a guess.
#pragma once

#include "ip_address.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnwell {

// Reads what ReadAddress reads with kListForms (dotted IPv4 whose leading
// zeros are decimal, "008.008.008.000" for 8.8.8.0; IPv6 as inet_pton reads
// it), or the 16 hexadecimal digits of a /64 prefix, the IPDB key of an IPv6
// range. A prefix is its first address, or with `asEnd` its last. Blanks
// around the text are ignored.
bool ReadListAddress(std::string_view text, bool asEnd, IpAddress &address);

// Reads "address/length" as the first and last address of that network.
// False when the text has no "/" or does not read as a network; a length
// shorter than the address leaves the bits behind it free, whatever they hold.
bool ReadNetwork(std::string_view text, IpAddress &first, IpAddress &last);

// Whether the first line of a list, whose start field is not an address, is
// the list's column header rather than a data line with a bad address. A
// header names its columns: its start neither begins with a digit nor holds
// a colon, and its second field is no address.
bool IsColumnHeader(const std::vector<std::string> &fields);

}  // namespace tarnwell
