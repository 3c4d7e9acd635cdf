// The product's long link against the stand-in: it connects to /qanmac/subscribe and reports
// the device; a pushed {"Ret", "Items"} message reaches the link's receiver, and the link's
// acknowledgement comes back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "QANLongLink/QANLongLink.h"
#include "backend_test.h"

namespace qan_backend::testing {
namespace {

using nlohmann::json;

class LongLinkTest : public BackendTest {
  protected:
    void TearDown() override {
        if (link_ && receiver_) link_->removeWSReceiver(receiver_);
        link_.reset();
        BackendTest::TearDown();
    }

    void startLink() {
        QANLongLinkEnvironment env;
        env.sentu36 = [] { return std::string(kSentu36); };
        env.openId = [] { return std::string("sample-kc-0001"); };
        env.jsonCmdEnvType = [] { return uint64_t{0}; };
        env.jsonCmdHeaders = [this](const json& body) {
            return QANMacJsonCmdRequest::initV3WithApi("", body)->toHeaders(client());
        };
        env.closeRebuildDelay = std::chrono::milliseconds(100);
        env.idleTimeout = std::chrono::seconds(10);
        link_ = std::make_unique<QANLongLink>(std::move(env));
        QANLongLinkSettings settings;
        settings.secure = false;
        settings.releaseHost = backend_->hostPort();
        settings.testHost = backend_->hostPort();
        link_->setSettings(settings);
        receiver_ = std::make_shared<const QANLongLink::WSReceiver>(
            [this](const TaskMessageReponseItem& item) { received_.push_back(item); });
        link_->addWSReceiver(receiver_);
    }

    // The link's messages of `type` the stand-in has seen.
    std::vector<json> linkMessages(int type) const {
        std::vector<json> found;
        for (const json& entry : backend_->requests())
            if (entry.value("kind", "") == "longlink" && entry.contains("message") &&
                entry["message"].value("type", -1) == type)
                found.push_back(entry["message"]);
        return found;
    }

    std::unique_ptr<QANLongLink> link_;
    std::shared_ptr<const QANLongLink::WSReceiver> receiver_;
    std::vector<TaskMessageReponseItem> received_;
};

TEST_F(LongLinkTest, APushReachesTheLinkAndIsAcknowledged) {
    startLink();
    ASSERT_TRUE(drainUntil([&] { return !linkMessages(1).empty(); })) << "no connect message";
    EXPECT_EQ(linkMessages(1)[0].value("guid", ""), kSentu36);
    const json connections = backend_->longLinkConnections();
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0].value("openId", ""), "sample-kc-0001");

    EXPECT_EQ(backend_->pushLongLink({{"Ret", 0}, {"Items", json::array()}}, "another-device"), 0);
    const json message = {
        {"Ret", 0},
        {"Msg", "ok"},
        {"Items",
         {{{"TaskId", "task-1"}, {"BusinessId", "store"}, {"Type", 3}, {"Content", "hello"}}}}};
    ASSERT_EQ(backend_->pushLongLink(message, kSentu36), 1);

    ASSERT_TRUE(drainUntil([&] { return !received_.empty(); })) << "the push did not arrive";
    EXPECT_EQ(received_[0].taskId, "task-1");
    EXPECT_EQ(received_[0].businessId, "store");
    EXPECT_EQ(received_[0].type, 3);
    EXPECT_EQ(received_[0].content, "hello");
    ASSERT_TRUE(drainUntil([&] { return !linkMessages(6).empty(); })) << "no acknowledgement";
    EXPECT_EQ(linkMessages(6)[0]["callback"].value("task_id", ""), "task-1");
}

}  // namespace
}  // namespace qan_backend::testing
