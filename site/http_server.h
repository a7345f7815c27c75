// The HTTP side: Boost.Beast parses and writes, Boost.Asio carries. Each
// worker thread listens on every address with a socket of its own
// (SO_REUSEPORT: the kernel spreads new connections over them, as nginx's
// workers share theirs), decides on each connection it accepts (the limits
// per client, counted for all workers under one lock; room when full) and
// runs it to its close on its own io_context, so a connection's steps take no
// lock and no other thread's wake-up.
#pragma once

#include "access_log.h"
#include "command_line.h"
#include "connection_limits.h"
#include "request_handler.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace site {

class HttpServer {
public:
    HttpServer(const ServeOptions &options, SiteState &state, AccessLog &log);
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // Listens on every address and starts the workers; false with `error`
    // set when an address cannot be listened on (nothing is left running).
    bool Start(std::string &error);
    // http://address:port/ of each listening address, ports resolved.
    std::vector<std::string> Urls() const;
    void Stop();

    // For the connections.
    const ServeOptions &options;
    SiteState &state;
    AccessLog &log;
    ConnectionLimits connections;
    std::atomic<unsigned> openConnections{0};

    struct Worker;

private:
    // One listening socket of `worker` for each address, bound to the port
    // the first worker's got; false with `error` set.
    bool Listen(Worker &worker, std::string &error);
    void Accept(Worker &worker, std::size_t listening);
    // Takes the accepted `descriptor` in, or closes it: over its client's
    // budget, or with the server full and no connection waiting idle to
    // close in its place.
    void Admit(Worker &worker, int descriptor, const sockaddr_storage &remote);
    // Closes the connection that has waited idle the longest on some worker,
    // `worker`'s own first; false when none waits.
    bool MakeRoom(const Worker &worker);
    // Closes a worker's connections past their deadlines, a few times a
    // second.
    void Sweep(Worker &worker);

    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<std::string> urls_;
};

}  // namespace site
