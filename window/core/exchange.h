// The state of the window's one HTTP request object and the rules of waiting
// for its answer, apart from any toolkit: each window's request object opens
// the request and forwards its events here, and supplies the four things the
// wait needs (pump the window's events, abort the transport, a clock, a pause).
#pragma once

#include "utf8_chunk_decoder.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// An address is one short line: an answer longer than this is cut off here
// and its request aborted, so that no answer can stall the window or grow
// without bound.
inline constexpr std::size_t AnswerCap = 1024;

enum class Failure {
    None,
    // The request could not be opened or sent, or no connection was made.
    CouldNotConnect,
    // The silence limit passed.
    NoAnswer,
    // Aborted by the program: a closing window, or the exit button.
    Cancelled,
    // The answer began but did not end properly: fewer bytes than its length
    // promised, or the transport broke off in the middle.
    CutShort,
    // The connection was made, but what came back was no HTTP answer.
    NotHttp,
    // The connection was made and closed before any answer.
    ClosedWithoutAnswer,
    // The site sent the request from one place to another without end.
    TooManyRedirects,
};

struct Answer {
    Failure failure = Failure::None;
    // The status of the answer, 0 when none arrived.
    int status = 0;
    std::u16string text;
    // The answer ran past AnswerCap: `text` holds its start only.
    bool pastCap = false;
};

class Exchange {
public:
    using Clock = std::chrono::steady_clock;

    struct Hooks {
        // Processes the window's pending events; the request's events arrive here.
        std::function<void()> processEvents;
        // Ends the transport of the current request; its events stop.
        std::function<void()> abortTransport;
        std::function<Clock::time_point()> now = [] { return Clock::now(); };
        std::function<void()> pause = [] { sleepOneMillisecond(); };
    };

    explicit Exchange(Hooks hooks) : hooks(std::move(hooks)) {}

    // A new request replaces the current one: the state is cleared and every
    // wait for the old one ends at its next turn. Events carry the number
    // returned, and events of any other request are ignored.
    std::uint64_t Begin();

    // `length` is the number of bytes the answer's head promised, when the
    // transport hands over the body's bytes as they came (not decompressed).
    // `endUnverifiable`: the body is framed in a way the transport decodes
    // without telling whether its framing ended properly, so no end of it
    // counts as complete.
    void ResponseStarted(std::uint64_t request, int status, std::optional<std::uint64_t> length = std::nullopt,
                         bool endUnverifiable = false);
    void DataAvailable(std::uint64_t request, std::string_view bytes);
    // The transport saw the answer end; one that came short of its promised
    // length, or whose end cannot be verified, ends cut short.
    void ResponseFinished(std::uint64_t request);
    // The transport failed: before an answer began (CouldNotConnect,
    // NotHttp, ClosedWithoutAnswer, TooManyRedirects) or in the middle of one
    // (CutShort).
    void Failed(std::uint64_t request, Failure failure);

    // Ends the current request and every wait for it, at the wait's next turn.
    void Abort(Failure why = Failure::Cancelled);

    // Pumps events until the answer is complete (true) or `limit` passes
    // without a chunk, when the request is aborted (false). The limit counts
    // silence, so an answer that keeps trickling in is waited for. A wait
    // whose request was replaced or aborted meanwhile also ends with false.
    bool GetData(std::chrono::milliseconds limit);

    const std::u16string &ResponseText() const { return answer.text; }
    const Answer &Result() const { return answer; }

    // True while a wait runs somewhere on the stack; the transport it waits
    // on must not be destroyed before it returns.
    bool IsWaiting() const { return waitDepth > 0; }

    static void sleepOneMillisecond();

private:
    bool isCurrent(std::uint64_t request) const { return request == requestNumber && !ResponseDone; }

    Hooks hooks;
    Answer answer;
    Utf8ChunkDecoder decoder;
    std::optional<std::uint64_t> promisedBytes;
    bool endUnverifiable = false;
    std::uint64_t receivedBytes = 0;
    bool DataArrived = false;
    bool ResponseDone = false;
    std::uint64_t requestNumber = 0;
    int waitDepth = 0;
};

}  // namespace ostrel
