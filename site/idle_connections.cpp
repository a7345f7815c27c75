#include "idle_connections.h"

namespace site {

void IdleConnections::Add(Mark &mark, std::weak_ptr<HttpConnection> connection)
{
    std::lock_guard lock(mutex_);
    if (!mark.at)
        mark.at = waiting_.emplace(waiting_.end(), &mark, std::move(connection));
}

void IdleConnections::Remove(Mark &mark)
{
    std::lock_guard lock(mutex_);
    if (mark.at) {
        waiting_.erase(*mark.at);
        mark.at.reset();
    }
}

std::shared_ptr<HttpConnection> IdleConnections::TakeOldest()
{
    std::lock_guard lock(mutex_);
    while (!waiting_.empty()) {
        // The mark is still alive: a connection's end removes it under this
        // lock, so one that is ending waits here first.
        auto [mark, connection] = std::move(waiting_.front());
        mark->at.reset();
        waiting_.pop_front();
        if (std::shared_ptr<HttpConnection> taken = connection.lock())
            return taken;
    }
    return nullptr;
}

}  // namespace site
