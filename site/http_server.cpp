#include "http_server.h"

#include "caller_address.h"
#include "request_framing.h"
#include "routes.h"

#include <microhttpd.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

namespace site {

namespace {

// The state of one request, from its first line to its end: made by the URI
// callback, so that the access log has the target with its query.
struct Exchange {
    std::string target;
    bool hidesNul = false;
    Endpoint endpoint = Endpoint::Unknown;  // of the target, for the counts
    bool started = false;
    bool bodyTooLarge = false;
    std::size_t bodyBytes = 0;
    MHD_PostProcessor *post = nullptr;
    CorrectionFormValues form;
};

constexpr std::size_t kPostBufferBytes = 1024;

// Connections waiting to be accepted, as nginx is set in the benchmark: a
// burst of a thousand new clients is queued, not refused (the system caps
// it at net.core.somaxconn).
constexpr unsigned kListenBacklog = 4096;

void *BeginExchange(void *, const char *uri, MHD_Connection *)
{
    Exchange *exchange = new Exchange;
    exchange->target = uri ? uri : "";
    exchange->hidesNul = HidesNul(exchange->target);
    return exchange;
}

void EndExchange(void *, MHD_Connection *, void **context, MHD_RequestTerminationCode)
{
    Exchange *exchange = static_cast<Exchange *>(*context);
    if (!exchange)
        return;
    if (exchange->post)
        MHD_destroy_post_processor(exchange->post);
    delete exchange;
    *context = nullptr;
}

// The headers CheckFraming reads, in the order received.
std::vector<std::pair<std::string_view, std::string_view>> FramingHeaders(MHD_Connection *connection)
{
    std::vector<std::pair<std::string_view, std::string_view>> headers;
    MHD_get_connection_values(
        connection, MHD_HEADER_KIND,
        [](void *cls, MHD_ValueKind, const char *key, const char *value) -> MHD_Result {
            if (strcasecmp(key, MHD_HTTP_HEADER_HOST) == 0 || strcasecmp(key, MHD_HTTP_HEADER_CONTENT_LENGTH) == 0 ||
                strcasecmp(key, MHD_HTTP_HEADER_TRANSFER_ENCODING) == 0 || !IsToken(key))
                static_cast<std::vector<std::pair<std::string_view, std::string_view>> *>(cls)->emplace_back(
                    key, value ? value : "");
            return MHD_YES;
        },
        &headers);
    return headers;
}

std::string HeaderValue(MHD_Connection *connection, const char *name)
{
    const char *value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value ? value : "";
}

// Every copy of header `name`, in the order received, joined by commas.
std::string JoinedHeader(MHD_Connection *connection, const char *name)
{
    struct Wanted {
        const char *name;
        std::string joined;
    } wanted{name, {}};
    MHD_get_connection_values(
        connection, MHD_HEADER_KIND,
        [](void *cls, MHD_ValueKind, const char *key, const char *value) -> MHD_Result {
            Wanted &wanted = *static_cast<Wanted *>(cls);
            if (strcasecmp(key, wanted.name) == 0) {
                if (!wanted.joined.empty())
                    wanted.joined += ',';
                wanted.joined += value ? value : "";
            }
            return MHD_YES;
        },
        &wanted);
    return wanted.joined;
}

MHD_Result TakeField(void *cls, MHD_ValueKind, const char *key, const char *, const char *, const char *,
                     const char *data, uint64_t offset, size_t size)
{
    CorrectionFormValues &form = *static_cast<CorrectionFormValues *>(cls);
    std::string *field = nullptr;
    if (std::strcmp(key, "start") == 0)
        field = &form.start;
    else if (std::strcmp(key, "end") == 0)
        field = &form.end;
    else if (std::strcmp(key, "country") == 0)
        field = &form.country;
    else if (std::strcmp(key, "local") == 0)
        field = &form.local;
    else if (std::strcmp(key, "note") == 0)
        field = &form.note;
    if (field) {
        // A field sent twice counts once, as its last copy.
        if (offset == 0)
            field->clear();
        field->append(data, size);
    }
    return MHD_YES;
}

MHD_Result Send(HttpServer &server, MHD_Connection *connection, const Exchange &exchange, const char *method,
                const char *version, const Address &caller, const Reply &reply)
{
    server.state.metrics.CountRequest(exchange.endpoint, reply.status);
    MHD_Response *response = MHD_create_response_from_buffer(reply.body.size(), const_cast<char *>(reply.body.data()),
                                                             MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    for (const auto &[name, value] : reply.headers)
        MHD_add_response_header(response, name.c_str(), value.c_str());
    const MHD_Result queued = MHD_queue_response(connection, reply.status, response);
    MHD_destroy_response(response);
    if (server.log.Enabled()) {
        const char *agent = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_USER_AGENT);
        server.log.Write({AddressText(caller), method, exchange.target, version, agent ? agent : "", reply.status,
                          std::strcmp(method, "HEAD") == 0 ? 0 : reply.body.size(), std::time(nullptr)});
    }
    return queued;
}

// Whom the request is answered for: the socket's peer, or whom a trusted
// proxy reports; the headers are read only for a trusted peer.
std::optional<Address> CallerOf(const HttpServer &server, MHD_Connection *connection)
{
    const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    const std::optional<Address> peer = AddressFromSocket(info ? info->client_addr : nullptr);
    if (!peer || !IsTrusted(server.options.trustedProxies, *peer))
        return peer;
    const ForwardedHeader header = server.options.forwardedHeader;
    return CallerAddress(*peer, server.options.trustedProxies,
                         ForwardedHops(header, JoinedHeader(connection, ForwardedHeaderName(header))));
}

MHD_Result AnswerRequest(void *cls, MHD_Connection *connection, const char *url, const char *method,
                         const char *version, const char *uploadData, size_t *uploadDataSize, void **context)
{
    HttpServer &server = *static_cast<HttpServer *>(cls);
    Exchange &exchange = *static_cast<Exchange *>(*context);
    std::string_view authority;
    const std::string_view path = OriginForm(url, authority);
    exchange.endpoint = EndpointOf(path);
    const bool takesBody = exchange.endpoint == Endpoint::Correction && std::strcmp(method, "POST") == 0;
    const std::optional<Address> caller = CallerOf(server, connection);
    if (!caller)
        return MHD_NO;
    const auto send = [&](const Reply &reply) {
        return Send(server, connection, exchange, method, version, *caller, reply);
    };

    if (!exchange.started) {
        exchange.started = true;
        // The head is in, the body not yet: refuse what the library let
        // through before anything of the body is read, and close.
        FramingCheck framing = CheckFraming(FramingHeaders(connection));
        if (!framing.status && exchange.hidesNul)
            framing = {400, "NUL in the path"};
        if (framing.status) {
            Reply reply = StatusReply(framing.status, framing.reason);
            reply.headers.emplace_back(MHD_HTTP_HEADER_CONNECTION, "close");
            return send(reply);
        }
        // A request without a body is answered on the second call, once
        // all of it is in: nothing to do yet.
        if (!takesBody)
            return MHD_YES;
        const char *length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
        if (length && std::strtoull(length, nullptr, 10) > server.options.maxBodyBytes)
            return send(StatusReply(413, "Content Too Large"));
        exchange.post = MHD_create_post_processor(connection, kPostBufferBytes, TakeField, &exchange.form);
        if (!exchange.post)
            return send(StatusReply(415, "Unsupported Media Type: send application/x-www-form-urlencoded"));
        return MHD_YES;
    }
    if (*uploadDataSize > 0) {
        // A body without a length (chunked) is counted as it comes; past the
        // limit the answer goes out at once and the connection is closed.
        exchange.bodyBytes += *uploadDataSize;
        if (exchange.bodyBytes > server.options.maxBodyBytes)
            return send(StatusReply(413, "Content Too Large"));
        if (exchange.post && MHD_post_process(exchange.post, uploadData, *uploadDataSize) != MHD_YES)
            exchange.post = (MHD_destroy_post_processor(exchange.post), nullptr);
        *uploadDataSize = 0;
        return MHD_YES;
    }

    SiteRequest request;
    request.method = method;
    request.path = std::string(path);
    request.caller = *caller;
    request.accept = HeaderValue(connection, MHD_HTTP_HEADER_ACCEPT);
    request.host = authority.empty() ? HeaderValue(connection, MHD_HTTP_HEADER_HOST) : std::string(authority);
    const char *ip = nullptr;
    size_t ipLength = 0;
    if (MHD_lookup_connection_value_n(connection, MHD_GET_ARGUMENT_KIND, "ip", 2, &ip, &ipLength) == MHD_YES && ip &&
        ipLength > 0)
        request.ip = std::string(ip, ipLength);
    if (takesBody) {
        if (!exchange.post)
            return send(StatusReply(400, "Bad Request: the form could not be read"));
        request.form = exchange.form;
    }
    return send(HandleRequest(request, server.state));
}

// Connections are counted per client here, as the library's own limit would
// count each IPv6 address apart.
MHD_Result AcceptConnection(void *cls, const sockaddr *peer, socklen_t)
{
    HttpServer &server = *static_cast<HttpServer *>(cls);
    const std::optional<Address> address = AddressFromSocket(peer);
    if (address && !server.connections.Allows(*address)) {
        server.state.metrics.CountRefusedConnection();
        return MHD_NO;
    }
    return MHD_YES;
}

void NoteConnection(void *cls, MHD_Connection *connection, void **context, MHD_ConnectionNotificationCode code)
{
    HttpServer &server = *static_cast<HttpServer *>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        const std::optional<Address> address = AddressFromSocket(info ? info->client_addr : nullptr);
        if (!address)
            return;
        server.connections.Opened(*address);
        *context = new Address(*address);
    } else if (Address *address = static_cast<Address *>(*context)) {
        server.connections.Closed(*address);
        delete address;
        *context = nullptr;
    }
}

// libmicrohttpd 0.9.75 says this for a connection over the limit, in all or
// from one address.
constexpr std::string_view kRefusedAtAccept = "Server reached connection limit";

// The library's messages. A connection refused at accept (a limit reached)
// is counted, not written: a flood of them would flood the journal too.
// Anything else is rare and written as it is.
void LibraryMessage(void *cls, const char *format, va_list arguments)
{
    HttpServer &server = *static_cast<HttpServer *>(cls);
    if (std::string_view(format).substr(0, kRefusedAtAccept.size()) == kRefusedAtAccept) {
        server.state.metrics.CountRefusedConnection();
        return;
    }
    char message[512];
    std::vsnprintf(message, sizeof message, format, arguments);
    std::fprintf(stderr, "tarnwell-site: %s%s", message, std::strchr(message, '\n') ? "" : "\n");
}

std::string UrlOf(const ListenAddress &listen, std::uint16_t port)
{
    const std::string host = AddressText(listen.address);
    return "http://" + (listen.address.family == Family::V6 ? "[" + host + "]" : host) + ":" + std::to_string(port) +
           "/";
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
    // libmicrohttpd shares the connection limit among the pool's threads; a
    // thread with a share of none never wakes to stop, and the server would
    // hang at SIGTERM.
    const unsigned threads = std::min(
        options.maxConnections, options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency()));
    for (const ListenAddress &listen : options.listen) {
        sockaddr_storage socket{};
        // Turbo: a new connection is read at once and an answered one closed
        // without a shutdown first, which saves three of nine system calls
        // for a request with Connection: close.
        unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_TURBO | MHD_USE_ERROR_LOG;
        if (listen.address.family == Family::V4) {
            sockaddr_in &v4 = reinterpret_cast<sockaddr_in &>(socket);
            v4.sin_family = AF_INET;
            v4.sin_port = htons(listen.port);
            std::memcpy(&v4.sin_addr, listen.address.bytes.data(), 4);
        } else {
            sockaddr_in6 &v6 = reinterpret_cast<sockaddr_in6 &>(socket);
            v6.sin6_family = AF_INET6;
            v6.sin6_port = htons(listen.port);
            std::memcpy(&v6.sin6_addr, listen.address.bytes.data(), 16);
            // The unspecified address takes IPv4 peers too, as ::ffff:a.b.c.d.
            const bool any = listen.address.bytes == std::array<std::uint8_t, 16>{};
            flags |= any ? MHD_USE_DUAL_STACK : MHD_USE_IPv6;
        }
        MHD_Daemon *daemon =
            MHD_start_daemon(flags, 0, &AcceptConnection, this, &AnswerRequest, this,                          //
                             MHD_OPTION_EXTERNAL_LOGGER, &LibraryMessage, this,                                //
                             MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr *>(&socket),                      //
                             MHD_OPTION_THREAD_POOL_SIZE, threads,                                             //
                             MHD_OPTION_CONNECTION_LIMIT, options.maxConnections,                              //
                             MHD_OPTION_NOTIFY_CONNECTION, &NoteConnection, this,                              //
                             MHD_OPTION_CONNECTION_TIMEOUT, options.idleSeconds,                               //
                             MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<size_t>(options.maxHeaderBytes),  //
                             MHD_OPTION_LISTEN_BACKLOG_SIZE, kListenBacklog,                                   //
                             MHD_OPTION_STRICT_FOR_CLIENT, 1,                                                  //
                             MHD_OPTION_URI_LOG_CALLBACK, &BeginExchange, nullptr,                             //
                             MHD_OPTION_NOTIFY_COMPLETED, &EndExchange, nullptr,                               //
                             MHD_OPTION_END);
        if (!daemon) {
            error = "cannot listen on " + UrlOf(listen, listen.port);
            Stop();
            return false;
        }
        daemons_.push_back(daemon);
        const MHD_DaemonInfo *bound = MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT);
        urls_.push_back(UrlOf(listen, bound ? bound->port : listen.port));
    }
    return true;
}

std::vector<std::string> HttpServer::Urls() const
{
    return urls_;
}

void HttpServer::Stop()
{
    for (MHD_Daemon *daemon : daemons_)
        MHD_stop_daemon(daemon);
    daemons_.clear();
    urls_.clear();
}

}  // namespace site
