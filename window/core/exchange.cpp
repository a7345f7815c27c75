#include "exchange.h"

#include <thread>

namespace ostrel {

void Exchange::sleepOneMillisecond()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::uint64_t Exchange::Begin()
{
    ++requestNumber;
    answer = {};
    decoder.reset();
    promisedBytes.reset();
    endUnverifiable = false;
    receivedBytes = 0;
    DataArrived = false;
    ResponseDone = false;
    return requestNumber;
}

void Exchange::ResponseStarted(std::uint64_t request, int status, std::optional<std::uint64_t> length,
                               bool unverifiable)
{
    if (!isCurrent(request))
        return;
    // Also after a redirect: only the final answer counts.
    answer.text.clear();
    answer.status = status;
    decoder.reset();
    promisedBytes = length;
    endUnverifiable = unverifiable;
    receivedBytes = 0;
}

void Exchange::DataAvailable(std::uint64_t request, std::string_view bytes)
{
    if (!isCurrent(request))
        return;
    answer.text += decoder.DecodeUtf8Chunk(bytes);
    receivedBytes += bytes.size();
    DataArrived = true;
    if (answer.text.size() > AnswerCap) {
        answer.text.resize(AnswerCap);
        answer.pastCap = true;
        ResponseDone = true;
        hooks.abortTransport();
    }
}

void Exchange::ResponseFinished(std::uint64_t request)
{
    if (!isCurrent(request))
        return;
    if (endUnverifiable || (promisedBytes && receivedBytes < *promisedBytes))
        answer.failure = Failure::CutShort;
    ResponseDone = true;
}

void Exchange::Failed(std::uint64_t request, Failure failure)
{
    if (!isCurrent(request))
        return;
    answer.failure = failure;
    ResponseDone = true;
}

void Exchange::Abort(Failure why)
{
    if (!ResponseDone && answer.failure == Failure::None)
        answer.failure = why;
    hooks.abortTransport();
    ++requestNumber;
}

bool Exchange::GetData(std::chrono::milliseconds limit)
{
    ++waitDepth;
    const std::uint64_t waitedFor = requestNumber;
    bool result = true;
    DataArrived = false;

    // A monotonic clock: a change of the wall clock must neither cut the wait
    // short nor make it endless.
    Clock::time_point start = hooks.now();
    for (;;) {
        if (hooks.now() - start >= limit) {
            Abort(Failure::NoAnswer);
            result = false;
            break;
        }
        // The request's events arrive here, and the user's clicks run here,
        // possibly starting another request or closing the window.
        hooks.processEvents();
        if (requestNumber != waitedFor) {
            result = false;
            break;
        }
        if (DataArrived) {
            DataArrived = false;
            start = hooks.now();
        }
        if (ResponseDone)
            break;
        hooks.pause();
    }
    --waitDepth;
    return result;
}

}  // namespace ostrel
