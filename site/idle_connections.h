// Connections of one worker in one phase, the longest in it first: those
// that wait for a request and have sent none of it (what a full server
// closes first to make room for a new client, since such a connection loses
// nothing but a keep-alive), and those whose request is still coming in
// (closed next: the slowest of them has trickled the longest).
#pragma once

#include <boost/intrusive/list.hpp>

#include <memory>
#include <mutex>

namespace site {

class HttpConnection;

class IdleConnections {
public:
    // A connection's place in a list, kept in the connection itself: moving
    // between the phases, as every request does twice, allocates nothing.
    // Linked and unlinked only under the list's lock; `connection` is set
    // before the first Add.
    struct Mark : boost::intrusive::list_base_hook<> {
        std::weak_ptr<HttpConnection> connection;
    };

    // Nothing when the mark is in the list already.
    void Add(Mark &mark);
    // Nothing when the connection was taken or removed already.
    void Remove(Mark &mark);
    // The one waiting the longest, out of the list; none when no connection
    // waits (or those left are closing).
    std::shared_ptr<HttpConnection> TakeOldest();

private:
    std::mutex mutex_;
    boost::intrusive::list<Mark> waiting_;
};

}  // namespace site
