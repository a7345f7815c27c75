#include "loose_address.h"

#include "address_text.h"

namespace tarnwell {

IpAddress ReadLooseAddressW(const tw_wchar_t *text)
{
    // The plain forms first: most texts are one, and their readers are quick.
    if (uint32_t ip; ReadPlainDottedW(text, ip))
        return IpAddress::V4(ip);
    if (Ipv6Address number; ReadPlainIpv6W(text, number))
        return FromIpv6Address(number);
    if (IsIpv6W(text)) {
        Ipv6Address number{};
        StrToIpv6W(&number, text);
        return FromIpv6Address(number);
    }
    return IpAddress::V4(StrToIpv4W(text));
}

}  // namespace tarnwell
