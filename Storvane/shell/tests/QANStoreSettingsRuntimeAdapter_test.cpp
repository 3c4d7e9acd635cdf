#include "StorvaneShell/QANStoreSettingsRuntimeAdapter.h"

#include <chrono>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"
#include "StorvanePackages/QANApkPackage.h"
#include "qan/ui/testing/harness.h"

namespace {

namespace t = qan::ui::testing;
using namespace std::chrono_literals;
using Adapter = QANStoreSettingsRuntimeAdapter;

InstallApkInfo app(const std::string& pkg, int64_t gameType, double lastOpen, double installed) {
    InstallApkInfo info;
    info.pkgName = pkg;
    info.name = "名字 " + pkg;
    info.gameType = gameType;
    info.lastOpenTimestamp = lastOpen;
    info.installTimestamp = installed;
    info.installStatus = InstallApkInfo::kInstalled;
    info.isInstallInEngine = true;
    return info;
}

class SettingsAdapterTest : public ::testing::Test {
  protected:
    SettingsAdapterTest() { QANApkPackage::shared().reset(); }
    ~SettingsAdapterTest() override {
        t::processEvents();
        QANApkPackage::shared().reset();
    }

    std::shared_ptr<Adapter> makeAdapter() {
        Adapter::Environment e;
        e.runningProcesses = [this](const std::string& bundleId) {
            std::lock_guard lock(mutex);
            return running[bundleId];
        };
        e.quitProcess = [this](pid_t pid, double) {
            quitRequests.fetch_add(1);
            release.wait();
            std::lock_guard lock(mutex);
            for (auto& [id, pids] : running) std::erase(pids, pid);
            return true;
        };
        return std::make_shared<Adapter>(e);
    }

    std::vector<std::string> packagesOf(const std::vector<nlohmann::json>& entries) {
        std::vector<std::string> names;
        for (const auto& entry : entries) names.push_back(entry["packageName"].get<std::string>());
        return names;
    }

    storvane::testing::StoreTestEnvironment env;
    std::mutex mutex;
    std::map<std::string, std::vector<pid_t>> running;
    std::atomic<int> quitRequests{0};
    std::promise<void> released;
    std::shared_future<void> release = released.get_future().share();
};

TEST_F(SettingsAdapterTest, ListsTheAppsOfEachKindNewestFirst) {
    auto& package = QANApkPackage::shared();
    package.updateApkInfo(app("com.a.old", 1, 100, 50));
    package.updateApkInfo(app("com.a.new", 1, 300, 50));
    package.updateApkInfo(app("com.a.never_opened", 1, 0, 200));
    package.updateApkInfo(app("com.velmora.macexe.tool", 23, 500, 10));
    InstallApkInfo idle = app("com.a.idle", 1, 0, 0);
    idle.installStatus = InstallApkInfo::kIdle;
    package.updateApkInfo(idle);
    InstallApkInfo service = app("com.a.service", 1, 900, 900);
    service.isServiceType = true;
    package.updateApkInfo(service);
    InstallApkInfo hidden = app("com.a.hidden", 1, 900, 900);
    hidden.disableShow = true;
    package.updateApkInfo(hidden);
    InstallApkInfo pending = app("com.velmora.macexe.setup", 23, 900, 900);
    pending.exeSetupPending = true;
    package.updateApkInfo(pending);

    auto adapter = makeAdapter();
    const auto android = adapter->settingsApplicationsForKind(0);
    EXPECT_EQ(packagesOf(android), (std::vector<std::string>{"com.a.new", "com.a.never_opened",
                                                             "com.a.old", "com.a.idle"}));
    EXPECT_EQ(android[0], (nlohmann::json{{"packageName", "com.a.new"},
                                          {"displayName", "名字 com.a.new"},
                                          {"iconPath", ""},
                                          {"lastOpenTimestamp", 300.0},
                                          {"installTimestamp", 50.0}}));
    EXPECT_EQ(packagesOf(adapter->settingsApplicationsForKind(1)),
              std::vector<std::string>{"com.velmora.macexe.tool"});
    EXPECT_TRUE(env.logs.contains(2, "reason=系统服务"));
    EXPECT_TRUE(env.logs.contains(2, "reason=禁止展示"));
    EXPECT_TRUE(env.logs.contains(2, "reason=EXE安装待引擎确认"));
    EXPECT_TRUE(env.logs.contains(2, "本地 APK 历史安装记录：pkg=com.a.idle"));
}

TEST_F(SettingsAdapterTest, AnAppRunsWhenItsShortcutBundleRuns) {
    auto adapter = makeAdapter();
    running["com.velmora.qanmac.app.com.a.game"] = {4242};
    EXPECT_TRUE(adapter->isSettingsApplicationRunning("com.a.game", 0));
    EXPECT_TRUE(adapter->isSettingsApplicationRunning("com.a.game", 1));
    EXPECT_FALSE(adapter->isSettingsApplicationRunning("com.a.other", 0));
}

TEST_F(SettingsAdapterTest, StoppingAnEngineThatDoesNotRunAnswersAtOnce) {
    auto adapter = makeAdapter();
    std::optional<bool> answer;
    adapter->terminateSettingsEngine(0, [&](bool ok) { answer = ok; });
    EXPECT_EQ(answer, true);
}

TEST_F(SettingsAdapterTest, RestartingAnAppThatDoesNotRunStartsNothing) {
    auto adapter = makeAdapter();
    std::optional<bool> answer;
    adapter->restartSettingsApplication("com.a.game", 0, [&](bool ok) { answer = ok; });
    EXPECT_EQ(answer, false);
    EXPECT_EQ(quitRequests.load(), 0);
}

TEST_F(SettingsAdapterTest, ASecondRestartWhileTheFirstRunsIsRefused) {
    QANApkPackage::shared().updateApkInfo(app("com.a.game", 1, 1, 1));
    running["com.velmora.qanmac.app.com.a.game"] = {4242, 4243};
    auto adapter = makeAdapter();
    std::optional<bool> first, second;
    adapter->restartSettingsApplication("com.a.game", 0, [&](bool ok) { first = ok; });
    adapter->restartSettingsApplication("com.a.game", 0, [&](bool ok) { second = ok; });
    EXPECT_EQ(second, false);
    EXPECT_FALSE(first);

    released.set_value();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!first && std::chrono::steady_clock::now() < deadline) t::processEvents();
    ASSERT_TRUE(first) << "the restart did not answer within 5 s";
    EXPECT_TRUE(*first);
    EXPECT_EQ(quitRequests.load(), 2);
    EXPECT_TRUE(env.logs.contains(2, "应用重开已触发 pkg=com.a.game kind=0"));

    // Done: the same restart may be asked again.
    std::optional<bool> third;
    adapter->restartSettingsApplication("com.a.game", 0, [&](bool ok) { third = ok; });
    EXPECT_EQ(third, false) << "nothing runs any more";
}

TEST_F(SettingsAdapterTest, IconViews) {
    auto adapter = makeAdapter();
    const auto file = env.root.path() / "icon.png";
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string())));

    std::unique_ptr<QWidget> fromFile(adapter->settingsIconViewForApplication(
        {{"packageName", "a"}, {"iconPath", file.string()}}));
    EXPECT_EQ(fromFile->size(), QSize(60, 60));
    EXPECT_TRUE(t::pixelNear(t::render(fromFile.get()), {30, 30}, QColor(Qt::red), 8));

    std::unique_ptr<QWidget> without(
        adapter->settingsIconViewForApplication({{"packageName", "b"}}));
    EXPECT_EQ(without->size(), QSize(60, 60));
    EXPECT_TRUE(env.logs.contains(3, "设置页应用无图标路径：pkg=b"));
}

}  // namespace
