// The HTTP side: Boost.Beast parses and writes, Boost.Asio carries. One
// thread accepts on every listening address, in the order clients came, and
// decides on each (the limits per client, room when full); it hands each
// connection to a worker thread in turn, whose io_context runs it to its
// close, so a connection's steps take no lock.
#pragma once

#include "access_log.h"
#include "command_line.h"
#include "connection_limits.h"
#include "request_handler.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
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
    void Accept(std::size_t listening);
    // Takes `socket` in, or closes it: over its client's budget, or with the
    // server full and no connection waiting idle to close in its place.
    void Admit(Worker &worker, boost::asio::ip::tcp::socket socket, const boost::asio::ip::tcp::endpoint &remote);
    // Closes the connection that has waited idle the longest, on any worker;
    // false when none waits.
    bool MakeRoom();
    // Closes a worker's connections past their deadlines, a few times a
    // second.
    void Sweep(Worker &worker);

    boost::asio::io_context accepting_{1};
    std::vector<boost::asio::ip::tcp::acceptor> acceptors_;
    std::vector<boost::asio::ip::tcp::endpoint> peers_;  // of each acceptor's accept under way
    std::thread acceptThread_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::size_t nextWorker_ = 0;  // the accepting thread's alone
    std::vector<std::string> urls_;
};

}  // namespace site
