// Connections of one worker in one phase, the longest in it first: those
// that wait for a request and have sent none of it (what a full server
// closes first to make room for a new client, since such a connection loses
// nothing but a keep-alive), and those whose request is still coming in
// (closed next: the slowest of them has trickled the longest).
#pragma once

#include <list>
#include <memory>
#include <mutex>
#include <optional>

namespace site {

class HttpConnection;

class IdleConnections {
public:
    // Where a connection stands in the list; held by the connection and
    // changed only under the list's lock.
    struct Mark {
        std::optional<std::list<std::pair<Mark *, std::weak_ptr<HttpConnection>>>::iterator> at;
    };

    void Add(Mark &mark, std::weak_ptr<HttpConnection> connection);
    // Nothing when the connection was taken or removed already.
    void Remove(Mark &mark);
    // The one waiting the longest, out of the list; none when no connection
    // waits (or those left are closing).
    std::shared_ptr<HttpConnection> TakeOldest();

private:
    std::mutex mutex_;
    std::list<std::pair<Mark *, std::weak_ptr<HttpConnection>>> waiting_;
};

}  // namespace site
