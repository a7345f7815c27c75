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

#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace site {

namespace asio = boost::asio;
using asio::ip::tcp;

struct HttpServer::Worker {
    explicit Worker(std::size_t index) : index(index) {}
    const std::size_t index;  // in the server's list
    // Before the context: connections that end as it is destroyed still
    // take themselves out of the list.
    IdleConnections waiting;
    IdleConnections reading;
    // One thread runs it and does all its sockets' work (the accepts, the
    // reads, the writes, the closes; other threads only post to it): their
    // reads and writes take no lock.
    asio::io_context context{BOOST_ASIO_CONCURRENCY_HINT_UNSAFE_IO};
    // Runs while it has no connection, until the server stops it.
    asio::executor_work_guard<asio::io_context::executor_type> running = asio::make_work_guard(context);
    // After the context, so that they go first. One an address.
    std::vector<tcp::acceptor> acceptors;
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
// Connections taken in one turn, each with its first request when it came
// along: then the worker's other connections have theirs.
constexpr int kAcceptsATurn = 32;
// How often a worker looks for connections past their deadline: a deadline
// holds to within this.
constexpr std::chrono::milliseconds kSweepPeriod{250};

tcp::endpoint EndpointOf(const ListenAddress &listen, std::uint16_t port)
{
    if (!listen.address.ipv6())
        return {asio::ip::address_v4(listen.address.ipv4()), port};
    return {asio::ip::address_v6(tarnwell::Ipv6Bytes(listen.address)), port};
}

// Opens, binds and (unless only trying the address) listens. SO_REUSEPORT
// lets every worker bind the same address.
boost::system::error_code Bind(tcp::acceptor &acceptor, const ListenAddress &listen, std::uint16_t port, bool shared)
{
    const tcp::endpoint endpoint = EndpointOf(listen, port);
    boost::system::error_code failed;
    acceptor.open(endpoint.protocol(), failed);
    if (!failed)
        acceptor.set_option(tcp::acceptor::reuse_address(true), failed);
    const int on = 1;
    if (!failed && shared && setsockopt(acceptor.native_handle(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0)
        failed.assign(errno, boost::system::system_category());
    // The unspecified address takes IPv4 peers too, as ::ffff:a.b.c.d.
    if (!failed && listen.address.ipv6())
        acceptor.set_option(asio::ip::v6_only(listen.address != tarnwell::IpAddress::V6(0, 0)), failed);
    // Taken by every accepted connection (one call for all of them, not
    // one each): an answer goes out at once, even while the client has yet
    // to acknowledge the last, which Nagle's delay would wait for.
    if (!failed && shared)
        acceptor.set_option(tcp::no_delay(true), failed);
    if (!failed)
        acceptor.bind(endpoint, failed);
    if (!failed && shared)
        acceptor.listen(kListenBacklog, failed);
    return failed;
}

// The processors this process may run on (taskset, a unit's CPUAffinity),
// not all the machine has: more workers than those only take turns.
unsigned UsableProcessors()
{
    cpu_set_t usable;
    if (sched_getaffinity(0, sizeof usable, &usable) == 0 && CPU_COUNT(&usable) > 0)
        return static_cast<unsigned>(CPU_COUNT(&usable));
    return std::max(1u, std::thread::hardware_concurrency());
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
    // Each address is tried first on a socket of its own without
    // SO_REUSEPORT, which fails where anything listens there already (a site
    // left running, under the same user, would otherwise share the port
    // silently), and gives the port a :0 resolves to.
    std::vector<std::uint16_t> ports;
    for (const ListenAddress &listen : options.listen) {
        asio::io_context trying{1};
        tcp::acceptor probe(trying);
        if (const boost::system::error_code failed = Bind(probe, listen, listen.port, false)) {
            error = "cannot listen on " + UrlOf(listen, listen.port) + ": " + failed.message();
            return false;
        }
        ports.push_back(probe.local_endpoint().port());
    }
    const unsigned threads = options.threads ? options.threads : UsableProcessors();
    for (unsigned n = 0; n < threads; ++n) {
        workers_.push_back(std::make_unique<Worker>(n));
        Worker &worker = *workers_.back();
        for (std::size_t at = 0; at < options.listen.size(); ++at) {
            tcp::acceptor &acceptor = worker.acceptors.emplace_back(worker.context);
            if (const boost::system::error_code failed = Bind(acceptor, options.listen[at], ports[at], true)) {
                error = "cannot listen on " + UrlOf(options.listen[at], ports[at]) + ": " + failed.message();
                Stop();
                return false;
            }
        }
    }
    for (std::size_t at = 0; at < options.listen.size(); ++at)
        urls_.push_back(UrlOf(options.listen[at], ports[at]));
    for (const std::unique_ptr<Worker> &worker : workers_) {
        for (std::size_t listening = 0; listening < worker->acceptors.size(); ++listening)
            Accept(*worker, listening);
        Sweep(*worker);
        worker->thread = std::thread([&context = worker->context] { context.run(); });
    }
    return true;
}

void HttpServer::Accept(Worker &worker, std::size_t listening)
{
    // Accepted here rather than by Asio, which takes each socket into its
    // loop and makes it non-blocking with calls of their own: accept4 gives
    // it non-blocking, and the peer's address with it.
    tcp::acceptor &acceptor = worker.acceptors[listening];
    acceptor.async_wait(
        tcp::acceptor::wait_read, [this, &worker, &acceptor, listening](boost::system::error_code failed) {
            if (failed == asio::error::operation_aborted)
                return;  // stopping
            for (int turn = 0; !failed && turn < kAcceptsATurn; ++turn) {
                sockaddr_storage remote{};
                socklen_t size = sizeof remote;
                const int descriptor = accept4(acceptor.native_handle(), reinterpret_cast<sockaddr *>(&remote), &size,
                                               SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (descriptor >= 0) {
                    Admit(worker, descriptor, remote);
                    continue;
                }
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    break;
                // A connection that failed before it was taken: the next.
                if (errno == ECONNABORTED || errno == EINTR || errno == EPROTO)
                    continue;
                failed.assign(errno, boost::system::system_category());
            }
            if (!failed)
                return Accept(worker, listening);
            auto pause = std::make_shared<asio::steady_timer>(worker.context, kAcceptPause);
            pause->async_wait([this, &worker, listening, pause](boost::system::error_code stopped) {
                if (!stopped)
                    Accept(worker, listening);
            });
        });
}

void HttpServer::Admit(Worker &worker, int descriptor, const sockaddr_storage &remote)
{
    const std::optional<tarnwell::IpAddress> peer = AddressFromSocket(reinterpret_cast<const sockaddr *>(&remote));
    if (!peer || !connections.Open(*peer)) {
        ::close(descriptor);
        state.metrics.CountRefusedConnection();
        return;
    }
    if (openConnections.load(std::memory_order_relaxed) >= options.maxConnections && !MakeRoom(worker)) {
        ::close(descriptor);
        connections.Closed(*peer);
        state.metrics.CountRefusedConnection();
        return;
    }
    openConnections.fetch_add(1, std::memory_order_relaxed);
    const tcp protocol = remote.ss_family == AF_INET6 ? tcp::v6() : tcp::v4();
    auto connection = std::make_shared<HttpConnection>(descriptor, protocol, worker.context, *this, worker.waiting,
                                                       worker.reading, *peer);
    connection->Start();
    // Only one that waits for something holds itself (in the handler that
    // waits): one answered and closed at once has no deadline to watch, and
    // goes here rather than stay in the list until the next sweep.
    if (connection.use_count() > 1)
        worker.live.push_back(connection);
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

bool HttpServer::MakeRoom(const Worker &worker)
{
    // Each worker keeps its own lists, so this is the longest waiting of one
    // worker's, not of all: close enough, and no lock shared by all. A
    // connection that waits idle first; else one whose request is still
    // coming in (a client that trickles its head holds its place no longer).
    for (const auto phase : {HttpConnection::Phase::Waiting, HttpConnection::Phase::Reading}) {
        for (std::size_t n = 0; n < workers_.size(); ++n) {
            Worker &holder = *workers_[(worker.index + n) % workers_.size()];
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
    for (const std::unique_ptr<Worker> &worker : workers_)
        worker->context.stop();
    for (const std::unique_ptr<Worker> &worker : workers_)
        if (worker->thread.joinable())
            worker->thread.join();
    // With no thread left running them, the acceptors close and the
    // connections end as each worker goes.
    workers_.clear();
    urls_.clear();
}

}  // namespace site
