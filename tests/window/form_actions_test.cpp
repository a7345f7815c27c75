// What the window's buttons do, without a toolkit: a face that records what
// it was told and a request object that answers as a script says, so that the
// rules both windows share are held here once (the same suite runs under
// Wine). The faces' own tests drive the real controls.
#include "form_actions.h"
#include "fixed_texts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using ostrel::Answer;
using ostrel::FormActions;
using ostrel::MessageKind;

class RecordingFace : public ostrel::FormFace {
public:
    std::u16string AddressText() const override { return address; }
    void ShowOutput(const std::u16string &text) override { outputs.push_back(text); }
    void FocusAddress() override { events.push_back("focus"); }
    void SelectAddress() override { events.push_back("select"); }
    void ShowMessage(const std::u16string &text, MessageKind kind) override
    {
        messages.push_back(text);
        events.push_back(kind == MessageKind::Warning ? "warning" : "information");
    }
    void SetWaiting(bool on) override { waiting += on ? 1 : -1; }
    void OpenPage(const std::u16string &url) override { opened.push_back(url); }
    void Quit() override { events.push_back("quit"); }

    std::u16string address;
    std::vector<std::u16string> outputs;
    std::vector<std::u16string> messages;
    std::vector<std::u16string> opened;
    std::vector<std::string> events;
    int waiting = 0;
};

// Answers each Get with `answer`, after running `during` as if the window's
// events were handled while it waits.
class ScriptedRequest : public ostrel::AddressRequest {
public:
    ScriptedRequest(bool &destroyed, int &aborted) : destroyed(destroyed), aborted(aborted) {}
    ~ScriptedRequest() override { destroyed = true; }

    void Get(const std::u16string &url) override
    {
        urls.push_back(url);
        ++depth;
        if (during)
            during();
        --depth;
    }
    const Answer &result() const override { return answer; }
    std::chrono::milliseconds limit() const override { return std::chrono::seconds(7); }
    void abort() override { ++aborted; }
    bool isWaiting() const override { return depth > 0; }

    Answer answer;
    std::function<void()> during;
    std::vector<std::u16string> urls;

private:
    bool &destroyed;
    int &aborted;
    int depth = 0;
};

class FormActionsTest : public ::testing::Test {
protected:
    FormActionsTest()
    {
        auto scripted = std::make_unique<ScriptedRequest>(destroyed, aborted);
        request = scripted.get();
        actions.Hold(std::move(scripted));
    }

    RecordingFace face;
    FormActions actions{face, ostrel::SiteHostFromSetting(u"lookup.example.org")};
    bool destroyed = false;
    int aborted = 0;
    ScriptedRequest *request = nullptr;
};

TEST_F(FormActionsTest, AnEmptyBoxIsAskedForAndNothingIsLookedUp)
{
    actions.Query();
    EXPECT_TRUE(face.outputs.empty());
    EXPECT_EQ(face.messages, std::vector<std::u16string>{ostrel::text::EmptyInput});
    EXPECT_EQ(face.events, (std::vector<std::string>{"warning", "focus"}));

    face.address = u"8.8.8.8";
    actions.Query();
    ASSERT_EQ(face.outputs.size(), 1u);
    EXPECT_NE(face.outputs[0].find(u"8.8.8.8"), std::u16string::npos);
    // The next address typed replaces this one.
    EXPECT_EQ(face.events.back(), "select");
}

TEST_F(FormActionsTest, ThePublicAddressIsAskedOfTheSiteUnderTheWaitPointer)
{
    request->answer.status = 200;
    request->answer.text = u"203.0.113.9\r\n";
    int waitingDuringGet = 0;
    request->during = [&] { waitingDuringGet = face.waiting; };
    actions.LocalIpQuery();
    EXPECT_EQ(request->urls, std::vector<std::u16string>{u"http://lookup.example.org/getip"});
    EXPECT_EQ(waitingDuringGet, 1);
    EXPECT_EQ(face.waiting, 0);
    ASSERT_EQ(face.outputs.size(), 1u);
    EXPECT_NE(face.outputs[0].find(u"203.0.113.9"), std::u16string::npos);

    // A failure is told with the limit the request waited.
    request->answer = {ostrel::Failure::NoAnswer, 0, u"", false};
    actions.LocalIpQuery();
    ASSERT_EQ(face.outputs.size(), 2u);
    EXPECT_NE(face.outputs[1].find(ostrel::text::NoAnswerWithin + std::u16string(u"7") + ostrel::text::Seconds),
              std::u16string::npos);
}

TEST_F(FormActionsTest, NoSiteSetAsksNothing)
{
    FormActions unset(face, ostrel::SiteHostFromSetting(u""));
    bool unsetDestroyed = false;
    int unsetAborted = 0;
    auto scripted = std::make_unique<ScriptedRequest>(unsetDestroyed, unsetAborted);
    ScriptedRequest *asked = scripted.get();
    unset.Hold(std::move(scripted));
    unset.LocalIpQuery();
    EXPECT_TRUE(asked->urls.empty());
    EXPECT_EQ(face.outputs, std::vector<std::u16string>{ostrel::SiteNotSetText()});
    EXPECT_EQ(face.waiting, 0);
}

TEST_F(FormActionsTest, ClosingWhileTheQueryWaitsFreesTheRequestWhenItReturns)
{
    request->during = [&] {
        actions.Closing();
        // Still in use by the wait: aborted, not destroyed.
        EXPECT_FALSE(destroyed);
        EXPECT_EQ(aborted, 1);
    };
    actions.LocalIpQuery();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(face.waiting, 0);
    // The window is gone: a later click asks nothing.
    actions.LocalIpQuery();
    EXPECT_EQ(face.outputs.size(), 1u);
}

TEST_F(FormActionsTest, ExitEndsTheWaitAndTheLoop)
{
    actions.Exit();
    EXPECT_EQ(aborted, 1);
    EXPECT_EQ(face.events, std::vector<std::string>{"quit"});
}

TEST_F(FormActionsTest, TheSitePageAndNoBrowser)
{
    actions.OpenSitePage();
    EXPECT_EQ(face.opened, std::vector<std::u16string>{u"http://lookup.example.org/ip/"});
    actions.NoBrowser(face.opened[0]);
    EXPECT_EQ(face.messages,
              std::vector<std::u16string>{ostrel::text::NoBrowser + std::u16string(u"http://lookup.example.org/ip/")});
    EXPECT_EQ(face.events, std::vector<std::string>{"information"});
}

}  // namespace
