#include "local_http_server_win32.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>

namespace {

constexpr int pollMs = 20;

// Waits up to one poll for `socket` to be readable.
bool readable(SOCKET socket)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socket, &set);
    timeval wait{0, pollMs * 1000};
    return select(0, &set, nullptr, nullptr, &wait) > 0;
}

SOCKET boundListener(bool ipv6, std::uint16_t &port)
{
    const SOCKET socket = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (ipv6) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address);
        int length = sizeof address;
        getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin6_port);
        return socket;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address);
    int length = sizeof address;
    getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length);
    port = ntohs(address.sin_port);
    return socket;
}

struct Winsock {
    Winsock()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
};

void startWinsock()
{
    static Winsock winsock;
}

}  // namespace

LocalHttpServer::LocalHttpServer(std::vector<AnswerScript> scripts, bool ipv6) : scripts(std::move(scripts)), ipv6(ipv6)
{
    startWinsock();
    const SOCKET socket = boundListener(ipv6, listenPort);
    listen(socket, SOMAXCONN);
    listener = socket;
    acceptor = std::thread([this] { acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer()
{
    stopping = true;
    acceptor.join();
    for (std::thread &connection : connections)
        connection.join();
    closesocket(static_cast<SOCKET>(listener));
}

std::u16string LocalHttpServer::hostAndPort() const
{
    std::u16string text = ipv6 ? u"[::1]:" : u"127.0.0.1:";
    for (char c : std::to_string(listenPort))
        text.push_back(static_cast<char16_t>(c));
    return text;
}

std::vector<ReceivedRequest> LocalHttpServer::requests() const
{
    std::lock_guard guard(lock);
    return received;
}

std::string LocalHttpServer::head(int status, long long length)
{
    const std::string promise = length < 0 ? "" : "Content-Length: " + std::to_string(length) + "\r\n";
    return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Type: text/plain\r\n" + promise +
           "Connection: close\r\n\r\n";
}

std::uint16_t LocalHttpServer::closedPort()
{
    startWinsock();
    std::uint16_t port = 0;
    closesocket(boundListener(false, port));
    return port;
}

void LocalHttpServer::acceptLoop()
{
    const auto socket = static_cast<SOCKET>(listener);
    while (!stopping) {
        if (!readable(socket))
            continue;
        const SOCKET connection = accept(socket, nullptr, nullptr);
        if (connection != INVALID_SOCKET)
            connections.emplace_back([this, connection] { serve(connection); });
    }
}

void LocalHttpServer::serve(std::uintptr_t handle)
{
    const auto connection = static_cast<SOCKET>(handle);
    std::string buffer;
    std::size_t headEnd = std::string::npos;
    char chunk[4096];
    while (!stopping && headEnd == std::string::npos) {
        if (!readable(connection))
            continue;
        const int n = recv(connection, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        buffer.append(chunk, static_cast<std::size_t>(n));
        headEnd = buffer.find("\r\n\r\n");
    }
    if (headEnd == std::string::npos) {
        closesocket(connection);
        return;
    }

    ReceivedRequest request;
    std::size_t lineStart = 0;
    for (bool first = true; lineStart < headEnd; first = false) {
        std::size_t lineEnd = buffer.find("\r\n", lineStart);
        const std::string line = buffer.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 2;
        if (first) {
            const std::size_t space = line.find(' ');
            request.method = line.substr(0, space);
            const std::size_t secondSpace = line.find(' ', space + 1);
            request.path = line.substr(space + 1, secondSpace - space - 1);
            request.version = line.substr(secondSpace + 1);
            continue;
        }
        const std::size_t colon = line.find(':');
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        request.headers.emplace_back(line.substr(0, colon), value);
    }
    std::size_t index;
    {
        std::lock_guard guard(lock);
        received.push_back(request);
        index = received.size() - 1;
    }

    const AnswerScript &script = scripts[index < scripts.size() ? index : scripts.size() - 1];
    bool clientClosed = false;
    for (const AnswerPart &part : script.parts) {
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(part.delayMs);
        while (!stopping && std::chrono::steady_clock::now() < due)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (send(connection, part.bytes.data(), static_cast<int>(part.bytes.size()), 0) == SOCKET_ERROR) {
            clientClosed = true;
            break;
        }
    }
    if (!clientClosed && script.closeAtEnd && script.resetAtEnd) {
        // Closing with a zero linger time sends a reset, not a FIN.
        const linger reset{1, 0};
        setsockopt(connection, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&reset), sizeof reset);
    } else if (!clientClosed && script.closeAtEnd) {
        shutdown(connection, SD_SEND);
    } else {
        // Held open until the client goes away or the server ends.
        while (!stopping && !clientClosed) {
            if (!readable(connection))
                continue;
            clientClosed = recv(connection, chunk, sizeof chunk, 0) <= 0;
        }
    }
    if (clientClosed) {
        std::lock_guard guard(lock);
        received[index].closedByClient = true;
    }
    closesocket(connection);
}
