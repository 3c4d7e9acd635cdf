// The service end against libPiplet's own client engine: registration, a request routed to
// an engine role and its response routed back.

#include <future>
#include <map>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "QANMacLog/QANMacLog.h"
#include "QANSocketClient/QANSocketEngine.h"
#include "message_center_fixture.h"

namespace servalo::testing {
namespace {

TEST_F(MessageCenterTest, PipletEnginesTalkThroughTheService) {
    // The client library logs through the default logger; only its errors matter here.
    QANMacLog::setupIsRelease(true, "servalo.tests", "", QANMacLogLevelError);
    QANSocketEngine engine(path_, QANServiceStarter{});
    engine.engineReady = true;  // registers as ready, so its queue opens at once
    engine.registerRequestHandler("getAndroidDiskInfo", [](const QANSocketMsgData& request,
                                                           QANSocketEngine::Responder respond) {
        QANSocketMsgData answer;
        answer.info = std::map<std::string, std::string>{{"free", "42"}, {"asked", request.from}};
        respond(answer);
    });
    ASSERT_TRUE(engine.connect("engine", ::getpid()));
    ASSERT_TRUE(waitUntil([&] { return center_->isProcessRegister("engine"); }));

    QANSocketEngine store(path_, QANServiceStarter{});
    ASSERT_TRUE(store.connect("appstore", ::getpid()));
    ASSERT_TRUE(waitUntil([&] { return center_->isProcessRegister("appstore"); }));

    std::promise<std::pair<QANSocketMsgData, int64_t>> answered;
    QANSocketMsgData request;
    request.action = "getAndroidDiskInfo";
    request.to = "engine";
    ASSERT_TRUE(store.sendRequest(
        request,
        [&](const QANSocketMsgData& response, int64_t code) {
            answered.set_value({response, code});
        },
        30000));
    auto future = answered.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    auto [response, code] = future.get();
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(response.info);
    EXPECT_EQ(response.info->at("free"), "42");
    EXPECT_EQ(response.info->at("asked"), "appstore");
    EXPECT_EQ(center_->getPendingRequestCountForEngine("engine"), 0u);

    store.disconnect();
    engine.disconnect();
}

}  // namespace
}  // namespace servalo::testing
