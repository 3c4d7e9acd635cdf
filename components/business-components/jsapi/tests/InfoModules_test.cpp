// Modules "application", "basicInfo" and "clientInfo" called by a page of qan-backend.

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include "KestromEnv/QANEnvInfo.h"
#include "KestromJSAPI/QANBasicInfoModule.h"
#include "KestromSysInfo/QANSystemInfoHelper.h"
#include "KestromWebView/QANOfflinePkgManager.h"
#include "KestromWebView/QANWebViewSettings.h"
#include "PageModuleTest.h"
#include "QANLongLink/QANLongLink.h"
#include "qan/notify/distributed_notification_center.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class InfoModules : public PageModuleTest {};

TEST_F(InfoModules, ProcessorMemoryDiskBoardAndGraphics) {
    auto& helper = QANSystemInfoHelper::sharedInstance();
    const QANCPUInfo cpu = helper.getCPUInfo();
    EXPECT_EQ(call("application.GetCpuInfo", json::array(), "c").json(),
              (json{{"core_number", cpu.coreCount}, {"vendor", cpu.vendor()}}));
    EXPECT_EQ(call("basicInfo.GetBaseboardVendor", json::array(), "b").result,
              helper.getMotherboardInfo().manufacturer);
    const PageAnswer disk = call("basicInfo.GetFreeDiskSize", json::array(), "d");
    EXPECT_EQ(disk.code, 0);
    EXPECT_GT(std::stoull(disk.result), 0u) << "a decimal number of bytes";
    const PageAnswer memory = call("basicInfo.GetFreeMemorySize", json::array(), "m");
    EXPECT_GT(std::stoull(memory.result), 0u);
    const json graphics = call("basicInfo.GetGraphicsInfos", json::array(), "g").json();
    ASSERT_TRUE(graphics.contains("primary_graphics")) << graphics.dump();
    EXPECT_EQ(graphics.contains("vice_graphics"),
              helper.getGraphicsInfos().viceGraphics.has_value());
    EXPECT_TRUE(graphics["primary_graphics"].contains("model"));
    const PageAnswer boot = call("application.GetBootTimeUtcMsec", json::array(), "t");
    EXPECT_EQ(std::stoll(boot.result), helper.getBootTimeUtcMsec());
    EXPECT_EQ(call("basicInfo.GetRequestEnvInfo", json::array(), "e").json(),
              QANEnvInfo::getDefaultInfo());
}

TEST_F(InfoModules, ScreensAnswerTheirTopEdges) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the binary runs on two offscreen screens";
    EXPECT_EQ(call("basicInfo.GetScreenGeometry", json::array(), "s").json(),
              (json{{"screens",
                     {{{"x", 0}, {"y", 1080}, {"w", 1920}, {"h", 1080}},
                      {{"x", 1920}, {"y", 1080}, {"w", 1280}, {"h", 1024}}}}}));
}

TEST_F(InfoModules, TheAndroidEnginesFreeSpaceNeverLeavesThePageWaiting) {
    // This process has no IPC connection: the request is refused at once.
    const PageAnswer refused = call("basicInfo.GetAndroidFreeSize", json::array(), "a1");
    ASSERT_TRUE(refused.received);
    EXPECT_EQ(refused.code, -1);
    EXPECT_FALSE(refused.message.empty());

    // A page without a process name cannot ask and is told so.
    auto nameless = openBridgeView("nameless", "");
    ASSERT_TRUE(nameless);
    const PageAnswer noProcess =
        call("basicInfo.GetAndroidFreeSize", json::array(), "a2", nameless.get());
    ASSERT_TRUE(noProcess.received);
    EXPECT_EQ(noProcess.code, -1);
}

TEST_F(InfoModules, DeviceIdentifierAndBusinessKeys) {
    const PageAnswer guid = call("application.GetGuid", json::array(), "g");
    EXPECT_EQ(guid.code, 0);
    EXPECT_TRUE(guid.result.empty() || guid.result.size() == 36u) << guid.result;

    post("application.GetUSKey", json::array(), "k0");
    const auto noParams = answersFor("k0", 3);
    ASSERT_EQ(noParams.size(), 3u);
    EXPECT_EQ(noParams[0].message, "param name error");
    EXPECT_EQ(noParams[1].message, "param name error");
    EXPECT_EQ(noParams[2].code, -10024);
    EXPECT_EQ(noParams[2].message, "busId cannot be empty");
    EXPECT_EQ(call("application.GetUSKey", {"", "info"}, "k1").message, "busId cannot be empty");
    EXPECT_EQ(call("application.GetUSKey", {"bus-1", "info"}, "k2").code, 0);
}

TEST_F(InfoModules, LongLinkPushesReachListeningPages) {
    post("application.AddWebSocketListener", json::array(), "ws");
    post("application.AddWebSocketListener", json::array(), "ws2");
    answersAfter("ws", 100);
    auto& center = qan::notify::DistributedNotificationCenter::defaultCenter();
    const json push = {{"type", 7}, {"payload", "上新"}};
    ASSERT_TRUE(center.post(QANLongLinkPushNotification, push.dump()));
    // Other test programs on the same session bus may post pushes of their own meanwhile:
    // count only this one.
    const auto oursIn = [&](const std::string& id) {
        std::size_t ours = 0;
        for (const auto& answer : answersFor(id)) ours += answer.json() == push ? 1 : 0;
        return ours;
    };
    EXPECT_EQ(oursIn("ws"), 1u);
    EXPECT_EQ(oursIn("ws2"), 1u) << "each subscription once";
}

TEST_F(InfoModules, AnOfflinePackageUpdateIsAnnouncedToListeners) {
    const fs::path folder = emptyOfflineFolder();
    const json package = offlinePackage();
    ASSERT_TRUE(package.is_object()) << "the build made no offline-package.json";
    QANWebViewSettings settings = QANWebViewSettings::current();
    settings.packagePublicKey = package["publicKey"];
    QANWebViewSettings::install(settings);
    const QUrl url = server_.putFile("offline.zip", readFile(backendWebData() / "offline.zip"));
    server_.putFile("offline.zip.sig", readFile(backendWebData() / "offline.zip.sig"));
    const json record = {{"version", "2.0.0"},
                         {"md5", package["md5"]},
                         {"download_url", url.toString().toStdString()}};

    post("application.UpdateOfflinePkgSuccessListener", json::array(), "listen");
    post("application.UpdateOfflinePkg", {record.dump()}, "update");
    const auto announced = answersFor("listen");
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced.front().json(), record);
    EXPECT_TRUE(fs::exists(folder / "errorPage.html"));
    EXPECT_TRUE(answersFor("update", 0, nullptr, 0).empty()) << "the update itself is not answered";

    // A record that is no JSON text is refused and changes nothing.
    post("application.UpdateOfflinePkg", {record}, "bad");
    EXPECT_EQ(answersFor("bad").front().code, -10024);
    EXPECT_TRUE(fs::exists(folder / "errorPage.html"));
    fs::remove_all(folder);
}

TEST_F(InfoModules, ADiagnosisArchiveIsMade) {
    const PageAnswer zip = call("application.GenerateDiagnosisZip", json::array(), "z");
    ASSERT_TRUE(zip.received);
    EXPECT_TRUE(zip.result.empty() || fs::exists(zip.result)) << zip.result;
}

TEST_F(InfoModules, TheReportInfoFollowsTheLoad) {
    const json first = call("clientInfo.GetReportInfo", json::array(), "r1").json();
    EXPECT_EQ(first["trace_id"].get<std::string>().size(), 32u);
    EXPECT_LE(first["t0"].get<int64_t>(), first["t1"].get<int64_t>());
    ASSERT_TRUE(waitForLoad(*view_, [&] {
        view_->updateLastRequestURL(server_.url("/web/bridge.html"));
        view_->reTry();
    }));
    const json retried = call("clientInfo.GetReportInfo", json::array(), "r2").json();
    EXPECT_EQ(retried["source_entry"], "retry");
    EXPECT_NE(retried["trace_id"], first["trace_id"]);
}

}  // namespace
