// An HTTP server on 127.0.0.1 in a thread of the test, on Winsock, that the
// tests script: for each connection, the parts of its answer with the pause
// before each, and whether it closes or resets the connection after the last
// part. It
// records every request it receives. Every loop is bounded by the server's
// end.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct AnswerPart {
    int delayMs;
    std::string bytes;
};

struct AnswerScript {
    std::vector<AnswerPart> parts;
    bool closeAtEnd = true;
    // The connection ends with a reset (RST) instead of a close.
    bool resetAtEnd = false;
};

struct ReceivedRequest {
    std::string method;
    std::string path;
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;  // in the order received
    bool closedByClient = false;
};

class LocalHttpServer {
public:
    // Request n, counted in the order requests arrive whole, is answered with
    // scripts[n]; later ones with the last script.
    // On 127.0.0.1, or with `ipv6` on ::1.
    explicit LocalHttpServer(std::vector<AnswerScript> scripts, bool ipv6 = false);
    ~LocalHttpServer();

    std::uint16_t port() const { return listenPort; }
    std::u16string hostAndPort() const;
    std::vector<ReceivedRequest> requests() const;

    // Status line and headers of an answer whose end is the closing of the
    // connection, or that promises `length` bytes.
    static std::string head(int status = 200, long long length = -1);

    // A port on 127.0.0.1 where nothing listens.
    static std::uint16_t closedPort();

private:
    void acceptLoop();
    void serve(std::uintptr_t connection);

    std::vector<AnswerScript> scripts;
    std::uintptr_t listener;
    std::uint16_t listenPort = 0;
    bool ipv6;
    std::atomic<bool> stopping{false};
    mutable std::mutex lock;
    std::vector<ReceivedRequest> received;
    std::vector<std::thread> connections;
    std::thread acceptor;
};
