#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "KestromBase/QANRunningApplications.h"
#include "child_process.h"
#include "engine_center_fixture.h"
#include "qan/process/proc_query.h"

namespace servalo::engine {
namespace {

namespace fs = std::filesystem;
using EngineProcessTest = testing::EngineCenterTest;

// A program that only waits, run from an app bundle with `bundleId`, as the store starts an
// engine application; it never reaches the service.
fs::path silentBundle(const fs::path& bundle, const std::string& bundleId) {
    const fs::path program = bundle / "Contents" / "MacOS" / bundle.stem();
    fs::create_directories(program.parent_path());
    fs::copy_file("/bin/sleep", program);
    std::ofstream(bundle / "Contents" / "Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        << "<key>CFBundleIdentifier</key><string>" << bundleId << "</string></dict></plist>\n";
    return program;
}

bool runsAsBundle(pid_t pid, const std::string& bundleId) {
    for (const QANRunningApplication& app : QANRunningApplications::list()) {
        if (app.pid == pid) return app.bundleIdentifier == bundleId;
    }
    return false;
}

EngineServicesOptions shortStartTimeout() {
    EngineServicesOptions options;
    options.startTimeout = std::chrono::milliseconds(300);
    return options;
}

class EngineStartTimeoutTest : public testing::EngineCenterTest {
  protected:
    EngineStartTimeoutTest() : EngineCenterTest(shortStartTimeout()) {}
};

TEST_F(EngineStartTimeoutTest, EndsAnEngineApplicationThatNeverRegistered) {
    const fs::path apps = root_.path() / "apps";
    testing::ChildProcess engine(
        {silentBundle(apps / "qan_mac.app", "com.velmora.qanmac.engine").string(), "600"});
    testing::ChildProcess other(
        {silentBundle(apps / "other.app", "com.example.other").string(), "600"});
    ASSERT_TRUE(waitUntil([&] {
        return runsAsBundle(engine.pid(), "com.velmora.qanmac.engine") &&
               runsAsBundle(other.pid(), "com.example.other");
    }));

    auto store = registered("appstore");
    store->send({{"type", "event"},
                 {"action", "startEngineResult"},
                 {"from", "appstore"},
                 {"to", "boastcast"},
                 {"info", {{"ret", "0"}, {"engine_type", "engine"}}}});
    auto timeout = store->readAction("engineReadyTimeout");
    ASSERT_TRUE(timeout);
    EXPECT_EQ((*timeout)["info"]["engine_type"], "engine");
    EXPECT_TRUE(waitUntil([&] { return !qan::process::isRunning(engine.pid()); }));
    EXPECT_TRUE(qan::process::isRunning(other.pid()));
}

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
