#include "caller_address.h"

#include "text_fields.h"

namespace site {

bool IsTrusted(const std::vector<Network> &trusted, const Address &address)
{
    for (const Network &network : trusted)
        if (Contains(network, address))
            return true;
    return false;
}

Address CallerAddress(const Address &peer, const std::vector<Network> &trusted, std::string_view forwardedFor,
                      std::string_view realIp)
{
    if (!IsTrusted(trusted, peer))
        return peer;
    if (Trim(forwardedFor).empty()) {
        const std::optional<Address> real = ParseAddress(Trim(realIp));
        return real ? *real : peer;
    }
    Address caller = peer;
    std::string_view rest = forwardedFor;
    while (IsTrusted(trusted, caller) && !rest.empty()) {
        const std::size_t comma = rest.rfind(',');
        const std::string_view hop = comma == std::string_view::npos ? rest : rest.substr(comma + 1);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
        const std::optional<Address> reported = ParseAddress(Trim(hop));
        if (!reported)
            break;
        caller = *reported;
    }
    return caller;
}

}  // namespace site
