// One client connection, from accept to close: its requests read one at a
// time (Beast parses them; the site's checks decide), each answered, under
// one deadline at a time: --idle-timeout while it waits for a request, and
// for a body or an answer being written; --header-timeout from a request's
// first byte to the end of its head, which bytes that trickle in do not
// move. Its worker checks the deadlines of all its connections a few times
// a second, rather than arm a timer (a system call) for every read and
// write.
//
// A connection starts as the bare descriptor the accept gave and is handed
// to Asio only when it first has to wait (for a request, a body, room to
// write): a client that sends its request with the connection, is answered
// in one write and asks for the close costs Asio's registration, its switch
// to non-blocking and its removal at the close (three system calls of seven)
// not at all.
#pragma once

#include "idle_connections.h"
#include "ip_address.h"
#include "request_handler.h"
#include "routes.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace site {

class HttpServer;

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    // Where it stands, for a full server.
    enum class Phase { Waiting, Reading, Answering };

    // `descriptor`: the accepted socket, non-blocking, owned from here on,
    // of `protocol`'s family. `waiting` and `reading`: its worker's lists of
    // the two phases.
    HttpConnection(int descriptor, const boost::asio::ip::tcp &protocol, boost::asio::io_context &context,
                   HttpServer &server, IdleConnections &waiting, IdleConnections &reading,
                   const tarnwell::IpAddress &peer);
    ~HttpConnection();
    HttpConnection(const HttpConnection &) = delete;
    HttpConnection &operator=(const HttpConnection &) = delete;

    // On the connection's own thread, at once after the accept.
    void Start();
    // Closes the connection if it is still in `phase` (it may have moved on
    // since a full server chose it): the server's way to make room.
    void CloseIfStill(Phase phase);
    // Closes the connection if its deadline has passed; true when it did.
    bool ExpireIfLate(std::chrono::steady_clock::time_point now);

private:
    // The socket as Asio's, registered with the worker's loop on first use.
    boost::asio::ip::tcp::socket &Socket();
    int Descriptor();
    void WaitForRequest();
    void AwaitRequest();
    void ReadHead();
    // The first `bytes` of a request are in (read into the buffer's room, or
    // 0 when they came with the last): its head's deadline starts, and the
    // parser takes them.
    void StartReading(std::size_t bytes);
    // What the parser made of the bytes so far: the head done, more needed,
    // or a refusal.
    void ParseHead();
    void TakeHead();
    void ReadBody();
    void Answer();
    // A request the parser could not read, or whose head is refused: one
    // answer, then the close.
    void Refuse(unsigned status, std::string_view reason);
    void Send(Reply reply, bool close);
    // The answer is out: the next request, or the close.
    void Sent(bool close);
    // After a refusal: the client's unread bytes are read and dropped for a
    // moment, so that the close does not reset the connection before the
    // client has read the answer.
    void Linger();
    void Drain();
    void Deadline(std::chrono::steady_clock::duration within);
    void Expire();

    // The descriptor until the socket takes it, then -1.
    int descriptor_;
    const boost::asio::ip::tcp protocol_;
    boost::asio::ip::tcp::socket socket_;
    std::chrono::steady_clock::time_point deadline_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    // The answer being written; their room is kept for the next.
    std::string head_;
    std::string body_;
    HttpServer &server_;
    IdleConnections &waiting_;
    IdleConnections &reading_;
    IdleConnections::Mark waitingMark_;
    IdleConnections::Mark readingMark_;
    const tarnwell::IpAddress peer_;
    Phase phase_ = Phase::Answering;
    bool startLineRead_ = false;
    // Of the request being answered, for the counts and the access log.
    Endpoint endpoint_ = Endpoint::Unknown;
    std::optional<tarnwell::IpAddress> caller_;  // set once the head is read
    std::string path_;                           // decoded, in origin form
    std::string authority_;                      // of an absolute-form target
};

}  // namespace site
