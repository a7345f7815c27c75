#include "http_server.h"

#include "address_writer.h"
#include "http_connection.h"
#include "idle_connections.h"
#include "peer_address.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <chrono>
#include <thread>

namespace site {

namespace asio = boost::asio;
using asio::ip::tcp;

struct HttpServer::Worker {
    // Before the context: connections that end as it is destroyed still
    // take themselves out of the list.
    IdleConnections waiting;
    IdleConnections reading;
    // One thread runs it: no locking inside.
    asio::io_context context{1};
    // Runs while it has no connection, until the server stops it.
    asio::executor_work_guard<asio::io_context::executor_type> running = asio::make_work_guard(context);
    // Its connections, for the deadlines; touched by its thread alone.
    std::vector<std::weak_ptr<HttpConnection>> live;
    asio::steady_timer sweep{context};
    std::thread thread;
};

namespace {

// Connections waiting to be accepted, as nginx is set in the benchmark: a
// burst of a thousand new clients is queued, not refused (the system caps
// it at net.core.somaxconn).
constexpr int kListenBacklog = 4096;
// After a failed accept (out of descriptors, most likely) the acceptor
// waits this long before it tries again, rather than spin.
constexpr std::chrono::milliseconds kAcceptPause{50};
// How often a worker looks for connections past their deadline: a deadline
// holds to within this.
constexpr std::chrono::milliseconds kSweepPeriod{250};

tcp::endpoint EndpointOf(const ListenAddress &listen, std::uint16_t port)
{
    if (!listen.address.ipv6())
        return {asio::ip::address_v4(listen.address.ipv4()), port};
    return {asio::ip::address_v6(tarnwell::Ipv6Bytes(listen.address)), port};
}

std::string UrlOf(const ListenAddress &listen, std::uint16_t port)
{
    const std::string host = tarnwell::AddressText(listen.address);
    return "http://" + (listen.address.ipv6() ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

}  // namespace

HttpServer::HttpServer(const ServeOptions &options, SiteState &state, AccessLog &log)
    : options(options), state(state), log(log), connections(options.connectionsPerClient, options.trustedProxies)
{
}

HttpServer::~HttpServer()
{
    Stop();
}

bool HttpServer::Start(std::string &error)
{
    const unsigned threads = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    for (unsigned n = 0; n < threads; ++n)
        workers_.push_back(std::make_unique<Worker>());
    for (const ListenAddress &listen : options.listen) {
        const tcp::endpoint endpoint = EndpointOf(listen, listen.port);
        tcp::acceptor acceptor(accepting_);
        boost::system::error_code failed;
        acceptor.open(endpoint.protocol(), failed);
        if (!failed)
            acceptor.set_option(tcp::acceptor::reuse_address(true), failed);
        // The unspecified address takes IPv4 peers too, as ::ffff:a.b.c.d.
        if (!failed && listen.address.ipv6())
            acceptor.set_option(asio::ip::v6_only(listen.address != tarnwell::IpAddress::V6(0, 0)), failed);
        if (!failed)
            acceptor.bind(endpoint, failed);
        if (!failed)
            acceptor.listen(kListenBacklog, failed);
        if (failed) {
            error = "cannot listen on " + UrlOf(listen, listen.port) + ": " + failed.message();
            Stop();
            return false;
        }
        urls_.push_back(UrlOf(listen, acceptor.local_endpoint().port()));
        acceptors_.push_back(std::move(acceptor));
    }
    peers_.resize(acceptors_.size());
    for (std::size_t listening = 0; listening < acceptors_.size(); ++listening)
        Accept(listening);
    for (const std::unique_ptr<Worker> &worker : workers_) {
        Sweep(*worker);
        worker->thread = std::thread([&context = worker->context] { context.run(); });
    }
    acceptThread_ = std::thread([this] { accepting_.run(); });
    return true;
}

void HttpServer::Accept(std::size_t listening)
{
    Worker &worker = *workers_[nextWorker_];
    nextWorker_ = (nextWorker_ + 1) % workers_.size();
    tcp::acceptor &acceptor = acceptors_[listening];
    // The peer's address comes with the accept, without a call of its own.
    acceptor.async_accept(
        worker.context, peers_[listening],
        [this, &worker, &acceptor, listening](boost::system::error_code failed, tcp::socket socket) {
            if (!acceptor.is_open())
                return;  // stopping
            if (!failed) {
                Admit(worker, std::move(socket), peers_[listening]);
                Accept(listening);
                return;
            }
            auto pause = std::make_shared<asio::steady_timer>(accepting_, kAcceptPause);
            pause->async_wait([this, listening, pause](boost::system::error_code) { Accept(listening); });
        });
}

void HttpServer::Admit(Worker &worker, tcp::socket socket, const tcp::endpoint &remote)
{
    const std::optional<tarnwell::IpAddress> peer = AddressFromSocket(remote.data());
    // Refused: the socket closes as it goes.
    if (!peer || !connections.Allows(*peer) ||
        (openConnections.load(std::memory_order_relaxed) >= options.maxConnections && !MakeRoom())) {
        state.metrics.CountRefusedConnection();
        return;
    }
    connections.Opened(*peer);
    openConnections.fetch_add(1, std::memory_order_relaxed);
    auto connection = std::make_shared<HttpConnection>(std::move(socket), *this, worker.waiting, worker.reading, *peer);
    connection->Enlist();
    asio::post(worker.context, [&worker, connection = std::move(connection)] {
        worker.live.push_back(connection);
        connection->Start();
    });
}

void HttpServer::Sweep(Worker &worker)
{
    worker.sweep.expires_after(kSweepPeriod);
    worker.sweep.async_wait([this, &worker](boost::system::error_code failed) {
        if (failed)
            return;
        const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
        std::vector<std::weak_ptr<HttpConnection>> &live = worker.live;
        for (std::size_t n = 0; n < live.size();) {
            const std::shared_ptr<HttpConnection> connection = live[n].lock();
            if (!connection || connection->ExpireIfLate(now)) {
                live[n] = std::move(live.back());
                live.pop_back();
            } else {
                ++n;
            }
        }
        Sweep(worker);
    });
}

bool HttpServer::MakeRoom()
{
    // Each worker keeps its own lists, so this is the longest waiting of one
    // worker's, not of all: close enough, and no lock shared by all. A
    // connection that waits idle first; else one whose request is still
    // coming in (a client that trickles its head holds its place no longer).
    for (const auto phase : {HttpConnection::Phase::Waiting, HttpConnection::Phase::Reading}) {
        for (std::size_t n = 0; n < workers_.size(); ++n) {
            Worker &holder = *workers_[(nextWorker_ + n) % workers_.size()];
            const std::shared_ptr<HttpConnection> chosen =
                (phase == HttpConnection::Phase::Waiting ? holder.waiting : holder.reading).TakeOldest();
            if (chosen) {
                asio::post(holder.context, [chosen, phase] { chosen->CloseIfStill(phase); });
                return true;
            }
        }
    }
    return false;
}

std::vector<std::string> HttpServer::Urls() const
{
    return urls_;
}

void HttpServer::Stop()
{
    accepting_.stop();
    if (acceptThread_.joinable())
        acceptThread_.join();
    // The accepts still waiting each hold a socket of a worker's context:
    // closed, they end (and a pause before another accept) here, before the
    // workers go.
    for (tcp::acceptor &acceptor : acceptors_)
        acceptor.close();
    accepting_.restart();
    accepting_.run();
    acceptors_.clear();
    peers_.clear();
    for (const std::unique_ptr<Worker> &worker : workers_)
        worker->context.stop();
    for (const std::unique_ptr<Worker> &worker : workers_)
        if (worker->thread.joinable())
            worker->thread.join();
    workers_.clear();
    urls_.clear();
}

}  // namespace site
