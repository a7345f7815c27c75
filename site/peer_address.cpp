#include "peer_address.h"

#include "address_reader.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace site {

std::optional<tarnwell::IpAddress> AddressFromSocket(const sockaddr *peer)
{
    if (!peer)
        return std::nullopt;
    if (peer->sa_family == AF_INET) {
        sockaddr_in v4;
        std::memcpy(&v4, peer, sizeof v4);
        return tarnwell::IpAddress::V4(ntohl(v4.sin_addr.s_addr));
    }
    if (peer->sa_family == AF_INET6) {
        sockaddr_in6 v6;
        std::memcpy(&v6, peer, sizeof v6);
        return tarnwell::Unmapped(tarnwell::FromIpv6Bytes(v6.sin6_addr.s6_addr));
    }
    return std::nullopt;
}

}  // namespace site
