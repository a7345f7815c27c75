// The window's one request object, and when it may go. Closing the window can
// happen while a query waits on that object further down the stack (the wait
// pumps window messages): destroying it then would pull it from under the
// wait, so the release is put off until the query that waits has returned.
#pragma once

#include <memory>

namespace ostrel {

template <class Request>
class HeldRequest {
public:
    void hold(std::unique_ptr<Request> request) { request_ = std::move(request); }
    Request *get() const { return request_.get(); }

    // The object a new query may use: none once the window has let it go.
    Request *forQuery() const { return releasePending_ ? nullptr : request_.get(); }

    // The window is closing: a waiting request is aborted, so that its wait
    // ends at its next turn, and freed by queryReturned(); an idle one goes now.
    void release()
    {
        if (!request_)
            return;
        if (request_->isWaiting()) {
            request_->abort();
            releasePending_ = true;
            return;
        }
        request_.reset();
    }

    // Called by each query when its wait has returned.
    void queryReturned()
    {
        if (releasePending_ && !request_->isWaiting()) {
            request_.reset();
            releasePending_ = false;
        }
    }

private:
    std::unique_ptr<Request> request_;
    bool releasePending_ = false;
};

}  // namespace ostrel
