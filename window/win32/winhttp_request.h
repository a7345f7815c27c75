// The window's one HTTP request object on WinHTTP, used asynchronously: its
// status callback runs on a thread of WinHTTP's, so each event is posted to a
// message-only window of this thread and reaches the shared request state
// while the wait pumps the thread's messages.
#pragma once

#include "address_request.h"
#include "exchange.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <functional>
#include <string>

namespace ostrel {

class WinHttpRequest : public AddressRequest {
public:
    // `processEvents` pumps the thread's pending messages.
    explicit WinHttpRequest(std::function<void()> processEvents);
    ~WinHttpRequest() override;
    WinHttpRequest(const WinHttpRequest &) = delete;
    WinHttpRequest &operator=(const WinHttpRequest &) = delete;

    // Sends one request (a GET when body is empty, else a POST) and returns
    // whatever of the answer arrived. result() tells how it ended.
    std::u16string PostInfo(const std::u16string &url, const std::u16string &body);
    void Get(const std::u16string &url) override { PostInfo(url, u""); }

    const Answer &result() const override { return exchange.Result(); }
    void abort() override { exchange.Abort(); }
    bool isWaiting() const override { return exchange.IsWaiting(); }

    // The silence limit of PostInfo.
    void setWaitLimit(std::chrono::milliseconds limit);
    std::chrono::milliseconds limit() const override { return waitLimit; }

private:
    bool open(const std::u16string &url, const std::u16string &body, std::uint64_t request);
    void closeRequest();
    static LRESULT CALLBACK eventWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;
    HINTERNET requestHandle = nullptr;
    HWND eventWindow = nullptr;
    std::string bodyBytes;
    Exchange exchange;
    std::chrono::milliseconds waitLimit{std::chrono::seconds(30)};
};

}  // namespace ostrel
