#include "winhttp_request.h"

#include "site_settings.h"
#include "text_util.h"

#include <cstring>
#include <memory>
#include <optional>

namespace ostrel {
namespace {

constexpr UINT WM_HTTP_EVENT = WM_APP + 1;
constexpr wchar_t eventWindowClass[] = L"OstrelHttpEvents";

// Failed: no answer came; Broken: the answer broke off in the middle.
enum class EventKind { Started, Data, Finished, Failed, Broken };

// One event on its way from WinHTTP's thread to the window's.
struct HttpEvent {
    std::uint64_t request;
    EventKind kind;
    int status = 0;
    std::string bytes;
    // The body's length the head promised, when it named one.
    std::optional<std::uint64_t> length;
    // Why no answer came, for Failed.
    Failure failure = Failure::CouldNotConnect;
    // The answer's end cannot be verified, for Started.
    bool endUnverifiable = false;
};

// What the callback needs, owned by the request handle: freed when WinHTTP
// reports the handle closing, after its last callback.
struct RequestContext {
    HWND eventWindow;
    std::uint64_t request;
    bool connected = false;
    bool started = false;
    char buffer[8192];
};

const wchar_t *wide(const std::u16string &text)
{
    return reinterpret_cast<const wchar_t *>(text.c_str());
}

void post(const RequestContext &context, EventKind kind, int status = 0, std::string bytes = {},
          std::optional<std::uint64_t> length = std::nullopt, Failure failure = Failure::CouldNotConnect,
          bool endUnverifiable = false)
{
    auto *copy = new HttpEvent{context.request, kind, status, std::move(bytes), length, failure, endUnverifiable};
    // A window already gone takes no messages; the event dies here instead.
    if (!PostMessageW(context.eventWindow, WM_HTTP_EVENT, 0, reinterpret_cast<LPARAM>(copy)))
        delete copy;
}

// Why a request got no answer, from WinHTTP's error. A connection closed
// before any byte comes as an invalid response too (so Wine's WinHTTP has
// it), and is named as one.
Failure unansweredFailure(const RequestContext &context, DWORD error)
{
    if (error == ERROR_WINHTTP_INVALID_SERVER_RESPONSE)
        return Failure::NotHttp;
    if (error == ERROR_WINHTTP_REDIRECT_FAILED)
        return Failure::TooManyRedirects;
    if (context.connected && error == ERROR_WINHTTP_CONNECTION_ERROR)
        return Failure::ClosedWithoutAnswer;
    return Failure::CouldNotConnect;
}

void CALLBACK statusCallback(HINTERNET handle, DWORD_PTR contextValue, DWORD status, LPVOID info, DWORD infoLength)
{
    auto *context = reinterpret_cast<RequestContext *>(contextValue);
    if (!context)
        return;
    switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        if (!WinHttpReceiveResponse(handle, nullptr))
            post(*context, EventKind::Failed);
        break;
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE: {
        DWORD code = 0;
        DWORD size = sizeof code;
        WinHttpQueryHeaders(handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                            &code, &size, WINHTTP_NO_HEADER_INDEX);
        // WinHTTP hands over the body's bytes as they came, so they count
        // against the promised length even when the site compressed them.
        DWORD promised = 0;
        size = sizeof promised;
        std::optional<std::uint64_t> length;
        if (WinHttpQueryHeaders(handle, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                                WINHTTP_HEADER_NAME_BY_INDEX, &promised, &size, WINHTTP_NO_HEADER_INDEX))
            length = promised;
        // The request asks for HTTP/1.0, so a site that keeps to the protocol
        // never frames its answer in chunks. WinHTTP decodes chunks without
        // saying whether the last one came (under Wine a chunk cut short ends
        // like a whole answer), so a chunked answer cannot count as complete.
        size = 0;
        const bool framed = WinHttpQueryHeaders(handle, WINHTTP_QUERY_TRANSFER_ENCODING, WINHTTP_HEADER_NAME_BY_INDEX,
                                                WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX) ||
                            GetLastError() == ERROR_INSUFFICIENT_BUFFER;
        context->started = true;
        post(*context, EventKind::Started, static_cast<int>(code), {}, length, Failure::CouldNotConnect, framed);
        if (!WinHttpQueryDataAvailable(handle, nullptr))
            post(*context, EventKind::Broken);
        break;
    }
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE: {
        const DWORD available = *static_cast<DWORD *>(info);
        if (available == 0) {
            post(*context, EventKind::Finished);
            break;
        }
        const DWORD wanted = available < sizeof context->buffer ? available : DWORD(sizeof context->buffer);
        if (!WinHttpReadData(handle, context->buffer, wanted, nullptr))
            post(*context, EventKind::Broken);
        break;
    }
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
        if (infoLength == 0) {
            post(*context, EventKind::Finished);
            break;
        }
        post(*context, EventKind::Data, 0, std::string(static_cast<const char *>(info), infoLength));
        if (!WinHttpQueryDataAvailable(handle, nullptr))
            post(*context, EventKind::Broken);
        break;
    case WINHTTP_CALLBACK_STATUS_CONNECTED_TO_SERVER:
        context->connected = true;
        break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
        // Before the answer began the site could not be reached, or gave no
        // answer; after, the answer broke off.
        if (context->started)
            post(*context, EventKind::Broken);
        else
            post(*context, EventKind::Failed, 0, {}, std::nullopt,
                 unansweredFailure(*context, static_cast<const WINHTTP_ASYNC_RESULT *>(info)->dwError));
        break;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
        delete context;
        break;
    default:
        break;
    }
}

void registerEventWindowClass(WNDPROC procedure)
{
    static const bool registered = [procedure] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = eventWindowClass;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

}  // namespace

WinHttpRequest::WinHttpRequest(std::function<void()> processEvents)
    : exchange({std::move(processEvents), [this] { closeRequest(); }})
{
    registerEventWindowClass(eventWindowProc);
    eventWindow = CreateWindowExW(0, eventWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    // Events arrive only once a request is sent, long after this.
    SetWindowLongPtrW(eventWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    const std::u16string agent = UserAgentText();
    session = WinHttpOpen(wide(agent), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                          WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
    if (session)
        WinHttpSetStatusCallback(session, statusCallback, WINHTTP_CALLBACK_FLAG_ALL_NOTIFICATIONS, 0);
    setWaitLimit(waitLimit);
}

void WinHttpRequest::setWaitLimit(std::chrono::milliseconds limit)
{
    waitLimit = limit;
    if (!session)
        return;
    // The wait's silence limit ends a request first: WinHTTP's own limit for
    // a silent answer lies beyond it, so that it never cuts short an answer
    // the wait would still take, yet a receive that closing the handle does
    // not interrupt (as under Wine) still ends some time.
    const auto receive = std::chrono::duration_cast<std::chrono::milliseconds>(limit + std::chrono::seconds(5));
    WinHttpSetTimeouts(session, 0, 60000, 30000, static_cast<int>(receive.count()));
}

WinHttpRequest::~WinHttpRequest()
{
    closeRequest();
    if (session)
        WinHttpCloseHandle(session);
    // Events still queued carry copies that only this window's procedure frees.
    // PeekMessageW hands over a pending quit message whatever the filter; it
    // goes back, or the program would wait in its loop for ever, its window gone.
    MSG message;
    std::optional<int> quit;
    while (PeekMessageW(&message, eventWindow, WM_HTTP_EVENT, WM_HTTP_EVENT, PM_REMOVE)) {
        if (message.message == WM_QUIT)
            quit = static_cast<int>(message.wParam);
        else
            delete reinterpret_cast<HttpEvent *>(message.lParam);
    }
    if (quit)
        PostQuitMessage(*quit);
    DestroyWindow(eventWindow);
}

std::u16string WinHttpRequest::PostInfo(const std::u16string &url, const std::u16string &body)
{
    closeRequest();
    const std::uint64_t request = exchange.Begin();
    // A request that cannot even be sent ends as one that got no connection.
    if (!open(url, body, request))
        exchange.Failed(request, Failure::CouldNotConnect);
    exchange.GetData(waitLimit);
    return exchange.ResponseText();
}

bool WinHttpRequest::open(const std::u16string &url, const std::u16string &body, std::uint64_t request)
{
    if (!session)
        return false;
    // The window's addresses are http://host[:port]/path with a host the
    // setting's rules allowed; split here, as WinHttpCrackUrl under Wine
    // cannot read a bracketed IPv6 host.
    constexpr std::u16string_view scheme = u"http://";
    if (!url.starts_with(scheme))
        return false;
    const std::u16string_view rest = std::u16string_view(url).substr(scheme.size());
    const std::size_t slash = rest.find(u'/');
    const std::optional<HostAndPort> authority = SplitHostAndPort(rest.substr(0, slash));
    if (!authority || slash == std::u16string_view::npos)
        return false;
    const std::u16string path(rest.substr(slash));
    const INTERNET_PORT port = authority->port != 0 ? authority->port : INTERNET_DEFAULT_HTTP_PORT;

    connection = WinHttpConnect(session, wide(authority->host), port, 0);
    if (!connection)
        return false;
    const bool get = body.empty();
    // HTTP/1.0, so that the answer comes framed by its length or by the close,
    // never in chunks (see the answer's head above).
    requestHandle = WinHttpOpenRequest(connection, get ? L"GET" : L"POST", wide(path), L"HTTP/1.0", WINHTTP_NO_REFERER,
                                       WINHTTP_DEFAULT_ACCEPT_TYPES, 0);
    if (!requestHandle)
        return false;

    // Headers go out in the order they are added.
    std::u16string headers = u"User-Agent: " + UserAgentText() + u"\r\n";
    if (!get) {
        bodyBytes.clear();
        const int size =
            WideCharToMultiByte(CP_UTF8, 0, wide(body), static_cast<int>(body.size()), nullptr, 0, nullptr, nullptr);
        bodyBytes.resize(static_cast<std::size_t>(size));
        WideCharToMultiByte(CP_UTF8, 0, wide(body), static_cast<int>(body.size()), bodyBytes.data(), size, nullptr,
                            nullptr);
        headers += u"Content-Type: application/x-www-form-urlencoded\r\n";
        // The length of what is sent, in bytes: a character count would cut
        // off or stall any body with a character outside ASCII.
        headers += u"Content-Length: " + Decimal(static_cast<std::uint64_t>(bodyBytes.size())) + u"\r\n";
    }
    headers += u"Connection: Close\r\n";
    if (!WinHttpAddRequestHeaders(requestHandle, wide(headers), static_cast<DWORD>(-1),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
        return false;

    auto context = std::make_unique<RequestContext>();
    context->eventWindow = eventWindow;
    context->request = request;
    // From here the request handle owns the context.
    const DWORD_PTR contextValue = reinterpret_cast<DWORD_PTR>(context.get());
    if (!WinHttpSetOption(requestHandle, WINHTTP_OPTION_CONTEXT_VALUE, const_cast<DWORD_PTR *>(&contextValue),
                          sizeof contextValue))
        return false;
    context.release();
    return WinHttpSendRequest(requestHandle, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                              get ? WINHTTP_NO_REQUEST_DATA : bodyBytes.data(), static_cast<DWORD>(bodyBytes.size()),
                              static_cast<DWORD>(bodyBytes.size()), contextValue);
}

void WinHttpRequest::closeRequest()
{
    // Closing cancels what is pending; WinHTTP then reports the handle closing
    // on its own thread, where the context is freed.
    if (requestHandle)
        WinHttpCloseHandle(requestHandle);
    if (connection)
        WinHttpCloseHandle(connection);
    requestHandle = nullptr;
    connection = nullptr;
}

LRESULT CALLBACK WinHttpRequest::eventWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_HTTP_EVENT)
        return DefWindowProcW(window, message, wParam, lParam);
    const std::unique_ptr<HttpEvent> event(reinterpret_cast<HttpEvent *>(lParam));
    auto *self = reinterpret_cast<WinHttpRequest *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    Exchange &exchange = self->exchange;
    switch (event->kind) {
    case EventKind::Started:
        exchange.ResponseStarted(event->request, event->status, event->length, event->endUnverifiable);
        break;
    case EventKind::Data:
        exchange.DataAvailable(event->request, event->bytes);
        break;
    case EventKind::Finished:
        exchange.ResponseFinished(event->request);
        break;
    case EventKind::Failed:
        exchange.Failed(event->request, event->failure);
        break;
    case EventKind::Broken:
        exchange.Failed(event->request, Failure::CutShort);
        break;
    }
    return 0;
}

}  // namespace ostrel
