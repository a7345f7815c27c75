// The window's one HTTP request object as the window's actions use it; each
// face makes it on its toolkit's HTTP (Qt Network, WinHTTP).
#pragma once

#include "exchange.h"

#include <chrono>
#include <string>

namespace ostrel {

// One GET at a time, waited for with the window's events handled meanwhile.
class AddressRequest {
public:
    virtual ~AddressRequest() = default;

    // Sends a GET of `url` and returns once the answer is complete, the
    // silence limit passed or the request was aborted; result() tells which.
    virtual void Get(const std::u16string &url) = 0;
    virtual const Answer &result() const = 0;
    // The silence limit of Get.
    virtual std::chrono::milliseconds limit() const = 0;
    // Ends the current request and every wait for it at the wait's next turn.
    virtual void abort() = 0;
    // True while a wait runs somewhere on the stack.
    virtual bool isWaiting() const = 0;
};

}  // namespace ostrel
