// libmaxminddb as the benchmarks meet it: an mmdb published from the same
// source list as the real Sixlode.db (the geo-whois-asn-country mmdbs, whose
// records are maps holding "country_code"), and the socket addresses it takes.
#pragma once

#include "tarnwell.h"

#include <maxminddb.h>
#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace bench {

class MaxMindReader {
public:
    // `valuePath`: where a record keeps its country text, a null-ended list
    // of keys; "country_code" in the published mmdbs, "tarnwell", "country"
    // in dbconvert --mmdb's export.
    explicit MaxMindReader(const char *path, const char *const *valuePath = kCountryCode) : valuePath_(valuePath)
    {
        if (path == nullptr || *path == '\0') {
            problem_ = "no mmdb named";
            return;
        }
        const int status = MMDB_open(path, MMDB_MODE_MMAP, &db_);
        if (status != MMDB_SUCCESS) {
            problem_ = std::string("cannot open the mmdb ") + path + ": " + MMDB_strerror(status);
            return;
        }
        open_ = true;
    }
    MaxMindReader(const MaxMindReader &) = delete;
    MaxMindReader &operator=(const MaxMindReader &) = delete;
    ~MaxMindReader()
    {
        if (open_)
            MMDB_close(&db_);
    }

    // Empty when the mmdb is usable.
    const std::string &problem() const { return problem_; }

    // The address's country text as the mmdb holds it (not terminated), empty
    // when the mmdb has none for it. The path is given as an array
    // (MMDB_aget_value), which spares the variadic MMDB_get_value's turning
    // its arguments into one on every call: libmaxminddb at its cheapest.
    template <class Socket>
    std::string_view country(const Socket &address) const
    {
        int error = MMDB_SUCCESS;
        MMDB_lookup_result_s result = MMDB_lookup_sockaddr(&db_, reinterpret_cast<const sockaddr *>(&address), &error);
        MMDB_entry_data_s value;
        if (error != MMDB_SUCCESS || !result.found_entry ||
            MMDB_aget_value(&result.entry, &value, valuePath_) != MMDB_SUCCESS || !value.has_data ||
            value.type != MMDB_DATA_TYPE_UTF8_STRING)
            return {};
        return {value.utf8_string, value.data_size};
    }

    static constexpr const char *kCountryCode[] = {"country_code", nullptr};
    static constexpr const char *kExportCountry[] = {"tarnwell", "country", nullptr};

private:
    const char *const *valuePath_;
    MMDB_s db_{};
    bool open_ = false;
    std::string problem_;
};

// The engine's numbers as libmaxminddb takes them: in network order.
inline sockaddr_in socketOf(uint32_t ip)
{
    sockaddr_in socket{};
    socket.sin_family = AF_INET;
    socket.sin_addr.s_addr = htonl(ip);
    return socket;
}

inline sockaddr_in6 socketOf(Ipv6Address address)
{
    sockaddr_in6 socket{};
    socket.sin6_family = AF_INET6;
    for (int b = 0; b < 8; ++b) {
        socket.sin6_addr.s6_addr[b] = static_cast<uint8_t>(address.high >> (56 - 8 * b));
        socket.sin6_addr.s6_addr[8 + b] = static_cast<uint8_t>(address.low >> (56 - 8 * b));
    }
    return socket;
}

}  // namespace bench
