// The rules of waiting for an answer, apart from any toolkit and any network:
// a script of events stands in for the request object, a clock the test
// moves stands in for time.
#include "exchange.h"
#include "utf8_chunk_decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using ostrel::Exchange;
using ostrel::Failure;

namespace {

// Each turn of the wait pumps once: the step for that turn runs (if any),
// then the clock moves on by one tick.
class ScriptedExchange {
public:
    explicit ScriptedExchange(std::chrono::milliseconds tick = 1ms)
        : tick(tick), exchange({[this] { pump(); }, [this] { ++transportAborts; }, [this] { return now; }, [] {}})
    {
    }

    void at(int turn, std::function<void()> step) { steps[turn] = std::move(step); }

    Exchange::Clock::time_point now{};
    std::chrono::milliseconds tick;
    int turns = 0;
    int transportAborts = 0;
    std::map<int, std::function<void()>> steps;
    Exchange exchange;

private:
    void pump()
    {
        ++turns;
        if (const auto step = steps.find(turns); step != steps.end())
            step->second();
        now += tick;
    }
};

TEST(ExchangeTest, FinishedAnswerEndsTheWait)
{
    ScriptedExchange s;
    const auto request = s.exchange.Begin();
    s.at(2, [&] { s.exchange.ResponseStarted(request, 200); });
    s.at(3, [&] {
        s.exchange.DataAvailable(request,
                                 "\xEF\xBB\xBF"
                                 "1.2.");
    });
    s.at(4, [&] { s.exchange.DataAvailable(request, "3.4"); });
    s.at(5, [&] { s.exchange.ResponseFinished(request); });
    EXPECT_TRUE(s.exchange.GetData(30s));
    EXPECT_EQ(s.turns, 5);
    EXPECT_EQ(s.exchange.Result().text, u"1.2.3.4");
    EXPECT_EQ(s.exchange.Result().status, 200);
    EXPECT_EQ(s.exchange.Result().failure, Failure::None);
    EXPECT_EQ(s.transportAborts, 0);
    EXPECT_FALSE(s.exchange.IsWaiting());
}

TEST(ExchangeTest, SilenceLimitCountsFromTheLatestChunk)
{
    // One tick is a second: chunks at 20 s and 45 s keep a 30 s limit from
    // running out; it runs out 30 s after the last chunk.
    ScriptedExchange s(1s);
    const auto request = s.exchange.Begin();
    s.at(20, [&] { s.exchange.DataAvailable(request, "1."); });
    s.at(45, [&] { s.exchange.DataAvailable(request, "2."); });
    EXPECT_FALSE(s.exchange.GetData(30s));
    EXPECT_EQ(s.turns, 75);
    EXPECT_EQ(s.exchange.Result().text, u"1.2.");
    EXPECT_EQ(s.exchange.Result().failure, Failure::NoAnswer);
    EXPECT_EQ(s.transportAborts, 1);
}

TEST(ExchangeTest, NothingAtAllRunsOutAtTheLimit)
{
    ScriptedExchange s(100ms);
    s.exchange.Begin();
    EXPECT_FALSE(s.exchange.GetData(500ms));
    EXPECT_EQ(s.turns, 5);
    EXPECT_EQ(s.exchange.Result().failure, Failure::NoAnswer);
    EXPECT_TRUE(s.exchange.Result().text.empty());
}

TEST(ExchangeTest, SecondRequestDuringTheWaitEndsTheFirstWait)
{
    ScriptedExchange s;
    const auto first = s.exchange.Begin();
    bool innerResult = false;
    s.at(3, [&] {
        const auto second = s.exchange.Begin();
        s.at(5, [&, second] {
            // The first request's late events must not touch the second's answer.
            s.exchange.DataAvailable(first, "9.9.9.9");
            s.exchange.ResponseFinished(first);
            s.exchange.DataAvailable(second, "5.6.7.8");
        });
        s.at(6, [&, second] { s.exchange.ResponseFinished(second); });
        innerResult = s.exchange.GetData(30s);
    });
    EXPECT_FALSE(s.exchange.GetData(30s));
    EXPECT_TRUE(innerResult);
    // The outer wait hands back the answer that is now current.
    EXPECT_EQ(s.exchange.Result().text, u"5.6.7.8");
    EXPECT_EQ(s.turns, 6);
}

TEST(ExchangeTest, AbortDuringTheWaitCancelsIt)
{
    ScriptedExchange s;
    s.exchange.Begin();
    s.at(4, [&] { s.exchange.Abort(); });
    EXPECT_FALSE(s.exchange.GetData(30s));
    EXPECT_EQ(s.turns, 4);
    EXPECT_EQ(s.exchange.Result().failure, Failure::Cancelled);
    EXPECT_EQ(s.transportAborts, 1);
}

TEST(ExchangeTest, FailureToConnectEndsTheWait)
{
    ScriptedExchange s;
    const auto request = s.exchange.Begin();
    s.at(2, [&] { s.exchange.Failed(request, Failure::CouldNotConnect); });
    EXPECT_TRUE(s.exchange.GetData(30s));
    EXPECT_EQ(s.exchange.Result().failure, Failure::CouldNotConnect);
}

TEST(ExchangeTest, AnswerPastTheCapIsCutAndItsRequestAborted)
{
    ScriptedExchange s;
    const auto request = s.exchange.Begin();
    const std::string chunk(ostrel::AnswerCap / 2 + 1, '1');
    s.at(1, [&] { s.exchange.DataAvailable(request, chunk); });
    s.at(2, [&] { s.exchange.DataAvailable(request, chunk); });
    // Never reached: the cap ended the answer.
    s.at(3, [&] { s.exchange.DataAvailable(request, chunk); });
    EXPECT_TRUE(s.exchange.GetData(30s));
    EXPECT_EQ(s.turns, 2);
    EXPECT_EQ(s.exchange.Result().text, std::u16string(ostrel::AnswerCap, u'1'));
    EXPECT_EQ(s.exchange.Result().failure, Failure::None);
    EXPECT_TRUE(s.exchange.Result().pastCap);
    EXPECT_EQ(s.transportAborts, 1);
}

// The promised length counts bytes as they came, before decoding; a redirect's
// answer starts the count again, and its framing is its own.
TEST(ExchangeTest, AnswerNotEndedAsFramedIsCutShort)
{
    struct Case {
        const char *name;
        std::optional<std::uint64_t> promised;
        std::vector<std::string> chunks;
        Failure failure;
        bool endUnverifiable = false;
    };
    const Case cases[] = {
        {"all of it", 7, {"1.2.", "3.4"}, Failure::None},
        {"one byte short", 8, {"1.2.", "3.4"}, Failure::CutShort},
        {"nothing of it", 7, {}, Failure::CutShort},
        // Three bytes, one character.
        {"counted in bytes", 3, {"\xE4\xB8\xAD"}, Failure::None},
        {"no length promised", std::nullopt, {"1.2."}, Failure::None},
        {"an end the transport cannot vouch for", std::nullopt, {"1.2.3.4"}, Failure::CutShort, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedExchange s;
        const auto request = s.exchange.Begin();
        s.at(1, [&] {
            // A redirect's own framing does not carry over to the final answer.
            s.exchange.ResponseStarted(request, 302, 40, true);
            s.exchange.DataAvailable(request, std::string(40, 'r'));
            s.exchange.ResponseStarted(request, 200, c.promised, c.endUnverifiable);
            for (const std::string &chunk : c.chunks)
                s.exchange.DataAvailable(request, chunk);
        });
        s.at(2, [&] { s.exchange.ResponseFinished(request); });
        EXPECT_TRUE(s.exchange.GetData(30s));
        EXPECT_EQ(s.exchange.Result().failure, c.failure);
    }
}

TEST(ExchangeTest, AnswerBrokenOffIsCutShort)
{
    ScriptedExchange s;
    const auto request = s.exchange.Begin();
    s.at(1, [&] {
        s.exchange.ResponseStarted(request, 200);
        s.exchange.DataAvailable(request, "203.0.11");
    });
    s.at(2, [&] { s.exchange.Failed(request, Failure::CutShort); });
    // A late end of the same request changes nothing.
    s.at(3, [&] { s.exchange.ResponseFinished(request); });
    EXPECT_TRUE(s.exchange.GetData(30s));
    EXPECT_EQ(s.turns, 2);
    EXPECT_EQ(s.exchange.Result().failure, Failure::CutShort);
}

TEST(ExchangeTest, NewRequestForgetsAHalfCharacterOfTheLastAnswer)
{
    ScriptedExchange s;
    const auto first = s.exchange.Begin();
    s.at(1, [&] { s.exchange.DataAvailable(first, "1\xE4\xB8"); });
    EXPECT_FALSE(s.exchange.GetData(2ms));
    const auto second = s.exchange.Begin();
    s.at(s.turns + 1, [&] {
        s.exchange.DataAvailable(second,
                                 "\xAD"
                                 "2");
    });
    s.at(s.turns + 2, [&] { s.exchange.ResponseFinished(second); });
    EXPECT_TRUE(s.exchange.GetData(30s));
    EXPECT_EQ(s.exchange.Result().text, u"\uFFFD2");
}

}  // namespace
