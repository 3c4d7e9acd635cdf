#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "child_process.h"
#include "engine_center_fixture.h"

namespace servalo::engine {
namespace {

using EngineProcessTest = testing::EngineCenterTest;

TEST_F(EngineProcessTest, AStandInEngineThatDiesIsReportedToTheStore) {
    struct Case {
        const char* role;
        bool ready;
    };
    for (const Case c : {Case{"wine", false}, Case{"engine", true}}) {
        servalo::testing::RawClient store(path_);
        ASSERT_TRUE(store.regist("appstore"));
        std::vector<std::string> args = {QAN_ENGINE_EXE, "--role",        c.role, "--socket", path_,
                                         "--log-stderr", "--no-heartbeat"};
        if (!c.ready) args.push_back("--not-ready");
        testing::ChildProcess engine(args);
        ASSERT_GT(engine.pid(), 0);
        ASSERT_TRUE(waitUntil([&] {
            auto conn = center_->clientConnFromProcess(c.role);
            return conn && conn->processPID == engine.pid() &&
                   (!c.ready || center_->msgQueueForProcess(c.role).isReady());
        }));
        EXPECT_EQ(engines_->lifecycle()->isStarting(c.role), !c.ready) << c.role;

        engine.kill();
        auto exited = store.readAction("appStoreMessageEngineExited");
        ASSERT_TRUE(exited) << c.role;
        EXPECT_EQ((*exited)["from"], "service");
        EXPECT_EQ((*exited)["info"]["engine_type"], c.role);
        ASSERT_TRUE(waitUntil([&] { return !engines_->lifecycle()->isStarting(c.role); }));
    }
}

}  // namespace
}  // namespace servalo::engine
