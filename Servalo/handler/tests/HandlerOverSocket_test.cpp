// The handler behind a real message centre: answers travel over the socket to the store.

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Servalo/Handler/QANUpdateManager.h"
#include "Servalo/Handler/ServaloMessageHandler.h"
#include "Servalo/Handler/ServiceCenter.h"
#include "Servalo/IoLoop.h"
#include "Servalo/QANMessageCenter.h"
#include "qan/paths/paths.h"
#include "qan/testsupport/test_root.h"
#include "raw_client.h"

namespace servalo::handler {
namespace {

using nlohmann::json;
using servalo::testing::RawClient;

class HandlerOverSocketTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path = qan::paths::socketPath("qanMac.handler.socket").path().string();
        loop.start();
        QANMessageCenter::Environment env;
        env.socketPath = path;
        env.launchStoreInBackground = [] {};
        env.serviceMessageHandler = [this](const json& message, std::string_view bytes,
                                           const ConnectionInfo& sender) {
            handler.handleMessage(message, bytes, sender);
        };
        center = std::make_unique<QANMessageCenter>(loop, env);
        ASSERT_EQ(center->setupSocketServer(), ServerSocketOutcome::Listening);
        ServaloMessageHandler::Hooks hooks;
        hooks.updateManager = &manager;
        handler.setHooks(hooks);
        handler.setCenter(std::make_shared<CenterAdapter>(*center));
    }

    void TearDown() override {
        handler.setCenter(nullptr);
        center.reset();
        loop.stop();
    }

    std::unique_ptr<RawClient> registered(const std::string& role) {
        auto client = std::make_unique<RawClient>(path);
        EXPECT_TRUE(client->regist(role));
        // A bound against hanging, not a timing check.
        for (int i = 0; i < 2000 && !center->isProcessRegister(role); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(center->isProcessRegister(role));
        return client;
    }

    qan::testsupport::TestRoot root;
    std::string path;
    IoLoop loop;
    QANUpdateManager manager{QANUpdateManager::Environment{}};
    ServaloMessageHandler handler;
    std::unique_ptr<QANMessageCenter> center;
};

TEST_F(HandlerOverSocketTest, ShortcutQueryIsAnsweredToTheStore) {
    auto store = registered("appstore");
    auto shortcut = registered("com.game.one");
    // The store sees the shortcut's registration before the query can be answered.
    ASSERT_TRUE(store->readAction("appConnected"));

    ASSERT_TRUE(shortcut->send({{"type", "request"},
                                {"to", "service"},
                                {"from", "com.game.one"},
                                {"action", "getLinkPackageList"},
                                {"request_id", "abcdefgh12345678"}}));
    auto reply = store->readAction("getLinkPackageList");
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["type"], "response");
    EXPECT_EQ((*reply)["request_id"], "abcdefgh12345678");
    EXPECT_EQ((*reply)["info"], (json{{"pkgNameList", "com.game.one"}, {"pkgNameCount", "1"}}));
}

// Only the registered store connection may announce an update; the same message from a
// shortcut's connection is refused.
TEST_F(HandlerOverSocketTest, UpdateIsTakenOnlyFromTheRegisteredStore) {
    const struct {
        const char* role;
        int expectedCheckResult;
    } cases[] = {{"com.example.shortcut", 0}, {"appstore", 1}};
    for (const auto& c : cases) {
        auto client = registered(c.role);
        ASSERT_TRUE(client->send({{"type", "event"},
                                  {"to", "service"},
                                  {"from", c.role},
                                  {"action", "update"},
                                  {"info", {{"checkResult", 1}}}}));
        // A query sent after it is answered after it: the update has been handled by then.
        auto store = c.role == std::string("appstore") ? std::move(client) : registered("appstore");
        ASSERT_TRUE(store->send({{"type", "request"},
                                 {"to", "service"},
                                 {"from", "appstore"},
                                 {"action", "getLinkPackageList"}}));
        ASSERT_TRUE(store->readAction("getLinkPackageList"));
        EXPECT_EQ(manager.checkResult(), c.expectedCheckResult) << c.role;
        // The next case's store must not be taken for this one while it is being closed.
        store.reset();
        client.reset();
        for (int i = 0; i < 2000 && center->connectionCount() > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(center->connectionCount(), 0u);
    }
}

}  // namespace
}  // namespace servalo::handler
