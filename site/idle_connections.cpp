#include "idle_connections.h"

namespace site {

void IdleConnections::Add(Mark &mark)
{
    std::lock_guard lock(mutex_);
    if (!mark.is_linked())
        waiting_.push_back(mark);
}

void IdleConnections::Remove(Mark &mark)
{
    std::lock_guard lock(mutex_);
    if (mark.is_linked())
        waiting_.erase(waiting_.iterator_to(mark));
}

std::shared_ptr<HttpConnection> IdleConnections::TakeOldest()
{
    std::lock_guard lock(mutex_);
    while (!waiting_.empty()) {
        // The mark is still alive: a connection's end removes it under this
        // lock, so one that is ending waits here first.
        Mark &mark = waiting_.front();
        waiting_.pop_front();
        if (std::shared_ptr<HttpConnection> taken = mark.connection.lock())
            return taken;
    }
    return nullptr;
}

}  // namespace site
