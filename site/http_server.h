// The HTTP side: libmicrohttpd daemons, one per listening address, each an
// epoll loop with a pool of threads, with the limits of the command line.
#pragma once

#include "access_log.h"
#include "command_line.h"
#include "connection_limits.h"
#include "request_handler.h"

#include <string>
#include <vector>

struct MHD_Daemon;

namespace site {

class HttpServer {
public:
    HttpServer(const ServeOptions &options, SiteState &state, AccessLog &log);
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // Starts a daemon per listening address; false with `error` set when
    // one cannot (the others are stopped again).
    bool Start(std::string &error);
    // http://address:port/ of each daemon, ports resolved.
    std::vector<std::string> Urls() const;
    void Stop();

    // For the library's callbacks.
    const ServeOptions &options;
    SiteState &state;
    AccessLog &log;
    ConnectionLimits connections;

private:
    std::vector<MHD_Daemon *> daemons_;
    std::vector<std::string> urls_;
};

}  // namespace site
