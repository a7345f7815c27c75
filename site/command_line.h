// The program's command line: serving (the default) or working on the
// corrections store.
#pragma once

#include "caller_address.h"
#include "connection_limits.h"
#include "network.h"
#include "rate_limiter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace site {

struct ListenAddress {
    tarnwell::IpAddress address;
    std::uint16_t port = 0;  // 0: any free port, reported when listening
};

// "a.b.c.d:port" or "[ipv6]:port"; "[::]:port" takes IPv4 as well.
std::optional<ListenAddress> ParseListenAddress(std::string_view text);

struct ServeOptions {
    std::vector<ListenAddress> listen;
    std::string dataFolder;  // empty: the program's own folder
    std::vector<tarnwell::Network> trustedProxies;
    std::vector<tarnwell::Network> metricsReaders;                     // none given: loopback only
    ForwardedHeader forwardedHeader = ForwardedHeader::XForwardedFor;  // read from trusted proxies only
    std::string correctionsFile = "corrections.sqlite";
    std::string accessLog;  // empty: none
    unsigned threads = 0;   // 0: one per processor
    unsigned maxConnections = 4096;
    ConnectionBudgets connectionsPerClient;
    unsigned idleSeconds = 15;
    // From a request's first byte to the end of its head, however the bytes
    // trickle in: a slow client holds its connection this long at most.
    unsigned headerSeconds = 10;
    unsigned maxHeaderBytes = 16384;
    unsigned maxBodyBytes = 8192;
    RateBudgets corrections;
};

enum class CorrectionsAction { List, Accept, Reject, Export };

struct CorrectionsCommand {
    std::string correctionsFile = "corrections.sqlite";
    CorrectionsAction action = CorrectionsAction::List;
    std::string status;  // list: "new" (default), "accepted", "rejected" or "all"
    std::vector<std::int64_t> ids;
};

struct CommandLine {
    enum class Kind { Serve, Corrections, Help } kind = Kind::Serve;
    ServeOptions serve;
    CorrectionsCommand corrections;
    std::string error;  // non-empty: a usage error
};

CommandLine ParseCommandLine(const std::vector<std::string> &arguments);

extern const char *const kUsage;

}  // namespace site
