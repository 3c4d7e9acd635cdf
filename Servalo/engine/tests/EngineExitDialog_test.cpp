#include "Servalo/Engine/EngineExitDialog.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace servalo::engine {
namespace {

TEST(EngineExitDialogTest, DialogOrKillByWhetherTheStoreCanBeHad) {
    struct Case {
        const char* name;
        bool connectedAtFirst;
        bool startFails;
        bool connectedAfterStart;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"store there", true, false, true, {"dialog"}},
        {"start fails", false, true, false, {"start", "kill"}},
        {"store comes up", false, false, true, {"start", "wait", "dialog"}},
        {"store never registers", false, false, false, {"start", "wait", "kill"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> events;
        bool connected = c.connectedAtFirst;
        EngineExitDialogHooks hooks;
        hooks.isStoreConnected = [&] { return connected; };
        hooks.sendDialog = [&] { events.push_back("dialog"); };
        hooks.startStoreHidden = [&](std::function<void(pid_t, const QANError&)> done) {
            events.push_back("start");
            connected = c.connectedAfterStart;
            done(c.startFails ? -1 : 321,
                 c.startFails ? QANError{"ProcessUtils", -1, "no bundle"} : QANError{});
        };
        hooks.afterOneSecond = [&](std::function<void()> task) {
            events.push_back("wait");
            task();
        };
        hooks.quitEngineAndAllShortCutProcess = [&] { events.push_back("kill"); };
        EngineExitDialog(hooks).sendShowDialogMessageToStore();
        EXPECT_EQ(events, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace servalo::engine
