#include "http_connection.h"

#include "address_writer.h"
#include "caller_address.h"
#include "http_server.h"
#include "request_framing.h"
#include "response_head.h"
#include "text_fields.h"
#include "url_encoded.h"

#include <strings.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>
#include <boost/asio/write.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/read.hpp>

#include <array>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <limits>
#include <utility>

namespace site {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// Read at a time: a whole request of a window or a browser.
constexpr std::size_t kReadBytes = 4096;
// How long a refused client's remaining bytes are read and dropped.
constexpr std::chrono::seconds kLinger{2};
constexpr std::string_view kFormType = "application/x-www-form-urlencoded";
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

std::string_view View(beast::string_view text)
{
    return {text.data(), text.size()};
}

std::string_view Buffered(const beast::flat_buffer &buffer)
{
    return {static_cast<const char *>(buffer.data().data()), buffer.size()};
}

// The Date header, written anew once a second on each thread.
const char *DateNow()
{
    thread_local std::time_t shown = -1;
    thread_local char text[40];
    const std::time_t now = std::time(nullptr);
    if (now != shown) {
        std::tm parts{};
        gmtime_r(&now, &parts);
        std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
        shown = now;
    }
    return text;
}

// Every copy of header `name`, in the order received, joined by commas.
std::string JoinedField(const http::fields &fields, const char *name)
{
    std::string joined;
    for (auto [at, end] = fields.equal_range(name); at != end; ++at) {
        if (!joined.empty())
            joined += ',';
        joined.append(at->value().data(), at->value().size());
    }
    return joined;
}

// The parser refuses every version but 1.0 and 1.1 alike; one well formed
// ("GET / HTTP/2.0") is told apart for its own status, 505.
bool IsLaterVersion(std::string_view buffered)
{
    const std::string_view line = buffered.substr(0, buffered.find("\r\n"));
    constexpr std::string_view kDigits = "0123456789";
    return line.size() == buffered.find("\r\n") && line.size() > 9 && line.substr(line.size() - 9, 6) == " HTTP/" &&
           kDigits.find(line[line.size() - 3]) != std::string_view::npos && line[line.size() - 2] == '.' &&
           kDigits.find(line.back()) != std::string_view::npos && line.substr(line.size() - 3) > "1.1";
}

bool IsForm(std::string_view contentType)
{
    const std::string_view type = Trim(contentType.substr(0, contentType.find(';')));
    return type.size() == kFormType.size() && strncasecmp(type.data(), kFormType.data(), type.size()) == 0;
}

}  // namespace

HttpConnection::HttpConnection(int descriptor, const asio::ip::tcp &protocol, asio::io_context &context,
                               HttpServer &server, IdleConnections &waiting, IdleConnections &reading,
                               const tarnwell::IpAddress &peer)
    : descriptor_(descriptor),
      protocol_(protocol),
      socket_(context),
      server_(server),
      waiting_(waiting),
      reading_(reading),
      peer_(peer)
{
}

HttpConnection::~HttpConnection()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
    waiting_.Remove(waitingMark_);
    reading_.Remove(readingMark_);
    server_.connections.Closed(peer_);
    server_.openConnections.fetch_sub(1, std::memory_order_relaxed);
}

void HttpConnection::Start()
{
    waitingMark_.connection = readingMark_.connection = weak_from_this();
    WaitForRequest();
}

asio::ip::tcp::socket &HttpConnection::Socket()
{
    if (descriptor_ >= 0) {
        beast::error_code failed;
        socket_.assign(protocol_, descriptor_, failed);
        // Not taken (the loop could not register it): the socket stays
        // closed, what is asked of it fails, and the connection ends.
        if (!failed)
            descriptor_ = -1;
    }
    return socket_;
}

int HttpConnection::Descriptor()
{
    return descriptor_ >= 0 ? descriptor_ : socket_.native_handle();
}

bool HttpConnection::ExpireIfLate(std::chrono::steady_clock::time_point now)
{
    if (now < deadline_)
        return false;
    Expire();
    return true;
}

void HttpConnection::Deadline(std::chrono::steady_clock::duration within)
{
    deadline_ = std::chrono::steady_clock::now() + within;
}

void HttpConnection::Expire()
{
    // What waits on the socket ends with an error, and the connection with it.
    beast::error_code ignored;
    socket_.close(ignored);
    if (descriptor_ >= 0)
        ::close(std::exchange(descriptor_, -1));
}

void HttpConnection::CloseIfStill(Phase phase)
{
    if (phase_ == phase)
        Expire();
}

void HttpConnection::WaitForRequest()
{
    parser_.emplace();
    parser_->header_limit(server_.options.maxHeaderBytes);
    // The body's limit is set once the head has passed the site's checks,
    // which come first. (No limit, boost::none, compares below any length
    // in Beast 1.74's check of a Content-Length.)
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    startLineRead_ = false;
    endpoint_ = Endpoint::Unknown;
    caller_.reset();
    if (buffer_.size() > 0) {
        // The next request came with the last (pipelined).
        return StartReading(0);
    }
    phase_ = Phase::Waiting;
    waiting_.Add(waitingMark_);
    Deadline(std::chrono::seconds(server_.options.idleSeconds));
    AwaitRequest();
}

void HttpConnection::AwaitRequest()
{
    // A connection that has sent a request has its buffer: a read is tried
    // at once and, finding nothing, waits for the socket without another
    // system call. (A wait for readiness costs Asio an epoll_ctl each time.)
    if (buffer_.capacity() > 0)
        return Socket().async_read_some(buffer_.prepare(kReadBytes),
                                        [self = shared_from_this()](beast::error_code error, std::size_t bytes) {
                                            if (!error)
                                                self->StartReading(bytes);
                                        });
    // A new one reads into its thread's scratch first, and waits when
    // nothing has come: the buffer is taken only once a request comes, so
    // 10,000 silent connections hold no 4 KiB each. Most clients send
    // their request with the connection, and it is read here at once.
    thread_local std::array<char, kReadBytes> scratch;
    const ssize_t bytes = ::recv(Descriptor(), scratch.data(), scratch.size(), 0);
    if (bytes > 0) {
        const auto size = static_cast<std::size_t>(bytes);
        asio::buffer_copy(buffer_.prepare(size), asio::buffer(scratch.data(), size));
        return StartReading(size);
    }
    // Closed by the client, or failed.
    if (bytes == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        return;
    Socket().async_wait(asio::ip::tcp::socket::wait_read, [self = shared_from_this()](beast::error_code error) {
        // Closed, silent past the idle timeout, or closed to make room: the
        // connection ends here.
        if (!error)
            self->AwaitRequest();
    });
}

void HttpConnection::StartReading(std::size_t bytes)
{
    buffer_.commit(bytes);
    waiting_.Remove(waitingMark_);
    phase_ = Phase::Reading;
    reading_.Add(readingMark_);
    Deadline(std::chrono::seconds(server_.options.headerSeconds));
    ParseHead();
}

void HttpConnection::ReadHead()
{
    // No new deadline: the head's, set at its first byte, still runs.
    Socket().async_read_some(buffer_.prepare(kReadBytes),
                             [self = shared_from_this()](beast::error_code error, std::size_t bytes) {
                                 if (error)
                                     return;
                                 self->buffer_.commit(bytes);
                                 self->ParseHead();
                             });
}

void HttpConnection::ParseHead()
{
    beast::error_code error;
    const std::size_t used = parser_->put(buffer_.data(), error);
    // The parser takes the request line as soon as it is whole, and the
    // headers only once all of them are in.
    startLineRead_ = startLineRead_ || used > 0;
    if (error == http::error::bad_version && IsLaterVersion(Buffered(buffer_)))
        return Refuse(505, "HTTP Version Not Supported");
    buffer_.consume(used);
    if (!error && parser_->is_header_done())
        return TakeHead();
    if (error == http::error::need_more)
        return ReadHead();
    if (error == http::error::header_limit)
        return Refuse(startLineRead_ ? 431 : 414, startLineRead_ ? "Request Header Fields Too Large" : "URI Too Long");
    if (error == http::error::body_limit)
        return Refuse(413, "Content Too Large");
    Refuse(400, "Bad Request: " + error.message());
}

void HttpConnection::TakeHead()
{
    const http::request<http::string_body> &request = parser_->get();
    const std::string_view target = View(request.target());
    authority_.clear();
    std::string_view authority;
    path_ = DecodedPath(OriginForm(target.substr(0, target.find('?')), authority));
    authority_ = authority;
    endpoint_ = EndpointOf(path_);
    caller_ = peer_;
    if (IsTrusted(server_.options.trustedProxies, peer_)) {
        const ForwardedHeader header = server_.options.forwardedHeader;
        caller_ = CallerAddress(peer_, server_.options.trustedProxies,
                                ForwardedHops(header, JoinedField(request, ForwardedHeaderName(header))));
    }
    std::vector<std::pair<std::string_view, std::string_view>> framing;
    for (const auto &field : request)
        if (field.name() == http::field::host || field.name() == http::field::content_length ||
            field.name() == http::field::transfer_encoding)
            framing.emplace_back(View(field.name_string()), View(field.value()));
    FramingCheck check = CheckFraming(request.version(), framing);
    if (!check.status && HidesNul(target))
        check = {400, "NUL in the path"};
    if (check.status)
        return Refuse(check.status, check.reason);

    if (parser_->is_done())
        return Answer();
    const boost::optional<std::uint64_t> length = parser_->content_length();
    if (length && *length > server_.options.maxBodyBytes)
        return Refuse(413, "Content Too Large");
    // A chunked body is counted as it comes, and cut off past the limit.
    parser_->body_limit(server_.options.maxBodyBytes);
    Deadline(std::chrono::seconds(server_.options.idleSeconds));
    // curl, for one, holds back a body past 1 KiB for a second unless told
    // to go on (RFC 9110 10.1.1).
    if (beast::iequals(request[http::field::expect], "100-continue") && buffer_.size() == 0)
        return asio::async_write(Socket(), asio::buffer(kContinue),
                                 [self = shared_from_this()](beast::error_code error, std::size_t) {
                                     if (!error)
                                         self->ReadBody();
                                 });
    ReadBody();
}

void HttpConnection::ReadBody()
{
    http::async_read(Socket(), buffer_, *parser_, [self = shared_from_this()](beast::error_code error, std::size_t) {
        if (error == http::error::body_limit)
            return self->Refuse(413, "Content Too Large");
        if (error)
            return;
        self->Answer();
    });
}

void HttpConnection::Answer()
{
    const http::request<http::string_body> &request = parser_->get();
    const bool close = !request.keep_alive();
    SiteRequest site;
    site.method = View(request.method_string());
    site.path = path_;
    site.caller = *caller_;
    site.accept = View(request[http::field::accept]);
    site.host = authority_.empty() ? std::string(View(request[http::field::host])) : authority_;
    const std::string_view target = View(request.target());
    if (const std::size_t query = target.find('?'); query != std::string_view::npos)
        if (std::optional<std::string> ip = FormValue(target.substr(query + 1), "ip"); ip && !ip->empty())
            site.ip = std::move(ip);
    if (endpoint_ == Endpoint::Correction && request.method() == http::verb::post) {
        if (!IsForm(View(request[http::field::content_type])))
            return Send(StatusReply(415, "Unsupported Media Type: send application/x-www-form-urlencoded"), close);
        site.form = CorrectionFormFields(request.body());
    }
    Send(HandleRequest(site, server_.state), close);
}

void HttpConnection::Refuse(unsigned status, std::string_view reason)
{
    Send(StatusReply(status, reason), true);
}

void HttpConnection::Send(Reply reply, bool close)
{
    reading_.Remove(readingMark_);
    phase_ = Phase::Answering;
    server_.state.metrics.CountRequest(endpoint_, reply.status);
    const bool parsed = parser_->is_header_done();
    const bool head = parsed && parser_->get().method() == http::verb::head;
    WriteResponseHead(head_, reply, {DateNow(), close, !close && parsed && parser_->get().version() == 10});
    const std::size_t bytes = head ? 0 : reply.body.size();
    body_.clear();
    if (!head)
        body_.swap(reply.body);
    // Only a request whose head was read has a line in the log.
    if (server_.log.Enabled() && caller_) {
        const http::request<http::string_body> &request = parser_->get();
        server_.log.Write({tarnwell::AddressText(*caller_), View(request.method_string()), View(request.target()),
                           request.version() == 10 ? "HTTP/1.0" : "HTTP/1.1", View(request[http::field::user_agent]),
                           reply.status, bytes, std::time(nullptr)});
    }
    Deadline(std::chrono::seconds(server_.options.idleSeconds));
    std::size_t sent = 0;
    if (descriptor_ >= 0 && close) {
        // The last answer of a connection not yet Asio's: most go out whole
        // in this one call. (A connection kept open is handed over here,
        // since it is to wait for its next request anyway.)
        std::array<iovec, 2> pieces{iovec{head_.data(), head_.size()}, iovec{body_.data(), body_.size()}};
        msghdr message{};
        message.msg_iov = pieces.data();
        message.msg_iovlen = pieces.size();
        const ssize_t written = ::sendmsg(descriptor_, &message, MSG_NOSIGNAL);
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return;
        sent = written > 0 ? static_cast<std::size_t>(written) : 0;
        if (sent == head_.size() + body_.size())
            return Sent(close);
    }
    // The rest once the socket has room.
    const std::size_t headSent = std::min(sent, head_.size());
    const std::array<asio::const_buffer, 2> rest{asio::buffer(head_) + headSent,
                                                 asio::buffer(body_) + (sent - headSent)};
    asio::async_write(Socket(), rest, [self = shared_from_this(), close](beast::error_code error, std::size_t) {
        if (!error)
            self->Sent(close);
    });
}

void HttpConnection::Sent(bool close)
{
    if (!close)
        return WaitForRequest();
    // All the client sent was read: the close cannot reset what it is
    // reading. Otherwise (a refusal) the rest is drained first.
    if (!parser_->is_done() || buffer_.size() > 0)
        Linger();
}

void HttpConnection::Linger()
{
    beast::error_code ignored;
    Socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    buffer_.clear();
    Deadline(kLinger);
    Drain();
}

void HttpConnection::Drain()
{
    Socket().async_read_some(buffer_.prepare(kReadBytes),
                             [self = shared_from_this()](beast::error_code error, std::size_t) {
                                 // The client's close (or the deadline) ends it.
                                 if (!error)
                                     self->Drain();
                             });
}

}  // namespace site
