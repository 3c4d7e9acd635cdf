#include "qan/lifecycle/application_lifecycle.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qan/lifecycle/notifications.h"
#include "qan/lifecycle/testing/lifecycle_reset.h"

namespace {
using qan::lifecycle::ApplicationLifecycle;
using qan::notify::Notification;
using qan::notify::NotificationCenter;
using qan::notify::ObserverToken;

enum class Event { Launched, WillActivate, DidActivate, Terminate };

// Records, in order, every lifecycle notification a centre delivers.
class Recorder {
  public:
    explicit Recorder(NotificationCenter& center) {
        for (const char* name : {qan::lifecycle::NSApplicationDidFinishLaunchingNotification,
                                 qan::lifecycle::NSApplicationWillBecomeActiveNotification,
                                 qan::lifecycle::NSApplicationDidBecomeActiveNotification,
                                 qan::lifecycle::NSApplicationWillTerminateNotification}) {
            tokens_.push_back(center.addObserver(
                name, [this](const Notification& n) { seen.push_back(n.name); }));
        }
    }
    std::vector<std::string> seen;

  private:
    std::vector<ObserverToken> tokens_;
};

bool send(ApplicationLifecycle& lifecycle, Event event) {
    switch (event) {
        case Event::Launched:
            return lifecycle.postDidFinishLaunching();
        case Event::WillActivate:
            return lifecycle.postWillBecomeActive();
        case Event::DidActivate:
            return lifecycle.postDidBecomeActive();
        case Event::Terminate:
            return lifecycle.postWillTerminate();
    }
    return false;
}

struct Step {
    Event event;
    bool posted;
};

struct Sequence {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> delivered;
    friend void PrintTo(const Sequence& c, std::ostream* os) { *os << c.what; }
};

class LifecycleSequence : public ::testing::TestWithParam<Sequence> {};

TEST_P(LifecycleSequence, PostsOnlyWhatTheProgramStateAllows) {
    NotificationCenter center;
    Recorder recorder(center);
    ApplicationLifecycle lifecycle(center);
    for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
        const auto& step = GetParam().steps[i];
        EXPECT_EQ(send(lifecycle, step.event), step.posted) << "step " << i;
    }
    EXPECT_EQ(recorder.seen, GetParam().delivered);
}

const char* const kLaunched = qan::lifecycle::NSApplicationDidFinishLaunchingNotification;
const char* const kWill = qan::lifecycle::NSApplicationWillBecomeActiveNotification;
const char* const kDid = qan::lifecycle::NSApplicationDidBecomeActiveNotification;
const char* const kTerminate = qan::lifecycle::NSApplicationWillTerminateNotification;

INSTANTIATE_TEST_SUITE_P(
    Cases, LifecycleSequence,
    ::testing::Values(
        Sequence{"ordinaryRun",
                 {{Event::Launched, true},
                  {Event::WillActivate, true},
                  {Event::DidActivate, true},
                  {Event::DidActivate, true},
                  {Event::Terminate, true}},
                 {kLaunched, kWill, kDid, kDid, kTerminate}},
        Sequence{"launchedTwice", {{Event::Launched, true}, {Event::Launched, false}}, {kLaunched}},
        Sequence{"nothingAfterTermination",
                 {{Event::Launched, true},
                  {Event::Terminate, true},
                  {Event::Terminate, false},
                  {Event::DidActivate, false},
                  {Event::WillActivate, false},
                  {Event::Launched, false}},
                 {kLaunched, kTerminate}},
        Sequence{"activeBeforeLaunchFinished",
                 {{Event::DidActivate, true}, {Event::Launched, true}},
                 {kDid, kLaunched}},
        Sequence{"terminateBeforeLaunchFinished",
                 {{Event::Terminate, true}, {Event::Launched, false}},
                 {kTerminate}}),
    [](const auto& info) { return std::string(info.param.what); });

class SharedLifecycle : public ::testing::Test {
  protected:
    void TearDown() override { qan::lifecycle::testing::resetSharedLifecycle(); }
};

TEST_F(SharedLifecycle, PostsOnTheDefaultCentre) {
    bool launched = false;
    auto token = NotificationCenter::defaultCenter().addObserver(
        qan::lifecycle::NSApplicationDidFinishLaunchingNotification,
        [&](const Notification& n) { launched = !n.object.has_value() && n.userInfo.empty(); });
    EXPECT_TRUE(ApplicationLifecycle::shared().postDidFinishLaunching());
    EXPECT_TRUE(launched);
}

}  // namespace
