#include "StorvaneApp/QANInstallationChecker.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"
#include "StorvaneApp/InstallLog.h"
#include "StorvaneApp/StoreAlerts.h"
#include "StorvaneApp/StorePresentation.h"
#include "StorvaneCore/QANMainBundle.h"
#include "StorvaneCore/QANStoreDefaults.h"
#include "qan/fileio/file_io.h"
#include "qan/paths/paths.h"

namespace {

namespace fs = std::filesystem;
using storvane::testing::InfoValue;

class InstallationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        StoreAlerts::shared().setPresenter([this](const StoreAlerts::Request& request) {
            alerts.push_back(request.message + "|" + request.informativeText);
            return answer;
        });
        install(env.root.path() / "Downloads" / "macqan_1001_Ab3.dmg" / "Storvane.app");
    }
    void TearDown() override {
        QANInstallationChecker::resetEnvironment();
        StoreAlerts::shared().setPresenter(nullptr);
    }

    // The store bundle started from `bundle`, with fakes for everything around it.
    void install(const fs::path& bundle) {
        QANInstallationChecker::Environment checker;
        checker.bundlePath = bundle;
        checker.bundleIdentifier = "com.velmora.qanmac";
        checker.selfPid = 1000;
        checker.runningApplications = [this] { return running; };
        checker.isSameSession = [this](pid_t pid) { return pid != otherSession; };
        checker.terminateProcess = [this](pid_t pid) {
            terminated.push_back(pid);
            return true;
        };
        checker.relaunch = [this](const fs::path& installed) { relaunched.push_back(installed); };
        checker.registerWithDesktop = [this](const fs::path& b) { registered.push_back(b); };
        checker.stopLegacyService = [this] { ++legacyStops; };
        checker.savePromotionSource = [this](const std::optional<std::string>& dmg) {
            promotion.push_back(dmg.value_or("(none)"));
        };
        checker.sleep = [this](double seconds) { slept += seconds; };
        checker.isDebug = [] { return false; };
        QANInstallationChecker::setEnvironment(checker);
        source = bundle;
    }

    fs::path writeStore(const fs::path& bundle, const std::string& version,
                        std::map<std::string, InfoValue> extra = {}) {
        extra["CFBundleExecutable"] = std::string("Storvane");
        extra["CFBundleIdentifier"] = std::string("com.velmora.qanmac");
        extra["CFBundleShortVersionString"] = version;
        env.writeBundle(bundle.filename().string(), extra, bundle.parent_path());
        fs::create_directories(bundle / "Contents" / "MacOS");
        std::ofstream(bundle / "Contents" / "MacOS" / "Storvane") << "#!/bin/sh\n";
        fs::permissions(bundle / "Contents" / "MacOS" / "Storvane", fs::perms::owner_all);
        return bundle;
    }

    std::string versionAt(const fs::path& bundle) {
        return QANMainBundle(bundle).stringForInfoKey("CFBundleShortVersionString").value_or("");
    }

    storvane::testing::StoreTestEnvironment env;
    fs::path source;
    std::vector<QANRunningApplication> running;
    std::vector<pid_t> terminated;
    std::vector<fs::path> relaunched;
    std::vector<fs::path> registered;
    std::vector<std::string> promotion;
    std::vector<std::string> alerts;
    pid_t otherSession = 7777;
    int legacyStops = 0;
    double slept = 0;
    int answer = 0;
};

TEST_F(InstallationTest, InstallsFromAnExtractedImageAndReplacesTheOldCopyLast) {
    writeStore(source, "2.0");
    fs::create_directory_symlink("MacOS", source / "Contents" / "Link");
    const fs::path target = qan::paths::applications() / "Storvane.app";
    writeStore(
        target, "1.0",
        {{"QANPromotionBundleId", std::string("com.promo")}, {"CFBundleName", std::string("Old")}});

    EXPECT_EQ(QANInstallationChecker::performInstallationIfNeeded(), 0);
    EXPECT_EQ(versionAt(target), "2.0");
    EXPECT_TRUE(fs::is_symlink(target / "Contents" / "Link")) << "links stay links";
    EXPECT_TRUE(fs::perms::owner_exec ==
                (fs::status(target / "Contents" / "MacOS" / "Storvane").permissions() &
                 fs::perms::owner_exec));
    EXPECT_EQ(relaunched, std::vector<fs::path>{target});
    EXPECT_EQ(registered, std::vector<fs::path>{target});
    EXPECT_EQ(promotion, std::vector<std::string>{(source.parent_path()).string()});
    std::vector<std::string> leftovers;
    for (const auto& entry : fs::directory_iterator(qan::paths::applications())) {
        leftovers.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(leftovers, std::vector<std::string>{"Storvane.app"}) << "no staging or old copy";

    auto& defaults = QANStoreDefaults::standard();
    EXPECT_TRUE(defaults.boolForKey("QANChannelApplyFromInstall"));
    EXPECT_EQ(defaults.stringForKey("QANOldVersionPromotionBundleId"), "com.promo");
    EXPECT_EQ(defaults.stringForKey("QANOldVersionProductName"), "Old");
    EXPECT_TRUE(defaults.boolForKey("QANNeedRebuildHiddenShortcuts"));
    EXPECT_TRUE(alerts.empty());
}

TEST_F(InstallationTest, AnIncompleteBundleIsNotInstalledAndTheOldOneStays) {
    writeStore(source, "2.0");
    fs::remove(source / "Contents" / "MacOS" / "Storvane");
    const fs::path target = qan::paths::applications() / "Storvane.app";
    writeStore(target, "1.0");

    EXPECT_EQ(QANInstallationChecker::performInstallationIfNeeded(), 1);
    EXPECT_EQ(versionAt(target), "1.0") << "a failed install never leaves no store";
    EXPECT_EQ(slept, 0) << "type 4 is not retried";
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0],
              "无法自动安装|安装后应用包不完整：可执行文件不存在\n\n请手动将应用拖入 "
              "Applications 文件夹。");
    EXPECT_TRUE(relaunched.empty());
}

TEST_F(InstallationTest, ACopyThatFailsIsRetriedOnceThenReported) {
    writeStore(source, "2.0");
    // The applications folder cannot be made: a file stands in its place.
    fs::create_directories(qan::paths::applications().parent_path());
    std::ofstream(qan::paths::applications()) << "not a folder";
    EXPECT_EQ(QANInstallationChecker::performInstallationIfNeeded(), 1);
    EXPECT_EQ(slept, 1.0) << "one retry after a second";
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].rfind("安装失败|无法将应用安装到 Applications 文件夹：", 0), 0u)
        << alerts[0];
}

TEST_F(InstallationTest, ASourceThatIsNoFolderIsReportedWithoutRetry) {
    EXPECT_EQ(QANInstallationChecker::performInstallationIfNeeded(), 1);
    EXPECT_EQ(slept, 0);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].rfind("无法自动安装|无法访问应用源文件", 0), 0u);
}

TEST_F(InstallationTest, OtherInstances) {
    const fs::path installed = writeStore(qan::paths::applications() / "Storvane.app", "2.0");
    install(installed);  // the launch scenario
    const fs::path other = writeStore(env.root.path() / "Other" / "Storvane.app", "1.0");
    const pid_t background = ::getpid();  // any live pid with a presentation file
    std::string error;
    ASSERT_TRUE(qan::fileio::writeFileAtomically(StorePresentation::fileFor(background),
                                                 "accessory", error));
    running = {{background, "com.velmora.qanmac", other.string()},
               {1000, "com.velmora.qanmac", other.string()},      // this process
               {1001, "com.velmora.qanmac", installed.string()},  // the same bundle
               {1002, "com.other.app", other.string()},
               {otherSession, "com.velmora.qanmac", other.string()}};  // another session
    EXPECT_EQ(QANInstallationChecker::performInstallationIfNeeded(), std::nullopt);
    EXPECT_EQ(terminated, std::vector<pid_t>{background}) << "a background copy ends silently";
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(slept, 0.5);

    // A copy in the foreground (no presentation file: regular) is asked about.
    running = {{4242, "com.velmora.qanmac", other.string()}};
    terminated.clear();
    answer = 1;
    EXPECT_EQ(QANInstallationChecker::performInstallationIfNeeded(), 0) << "cancel ends the start";
    EXPECT_TRUE(terminated.empty());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].rfind("应用已在运行|", 0), 0u);

    // Installing while a foreground copy runs: asked, and cancelling copies nothing.
    install(env.root.path() / "Downloads" / "x.dmg" / "Storvane.app");
    writeStore(source, "3.0");
    alerts.clear();
    EXPECT_EQ(QANInstallationChecker::performInstallationIfNeeded(), 0);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].rfind("安装确认|", 0), 0u);
    EXPECT_EQ(versionAt(installed), "2.0");
    EXPECT_TRUE(relaunched.empty());

    // Promotion editions are ended without asking.
    const fs::path promo = writeStore(env.root.path() / "Promo" / "Storvane.app", "1.0",
                                      {{"QANPromotionBundleId", std::string("com.promo")}});
    running = {{4243, "com.velmora.qanmac", promo.string()}};
    alerts.clear();
    EXPECT_EQ(QANInstallationChecker::performInstallationIfNeeded(), 0);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(terminated, std::vector<pid_t>{4243});
    EXPECT_EQ(versionAt(installed), "3.0");
    fs::remove(StorePresentation::fileFor(background));
}

TEST(InstallationSessions, AProcessHomeComesFromItsEnvironment) {
    EXPECT_EQ(QANInstallationChecker::homeOfProcess(::getpid()), std::getenv("HOME"));
    EXPECT_EQ(QANInstallationChecker::homeOfProcess(-1), std::nullopt);
}

TEST_F(InstallationTest, TheLegacyEditionIsRemovedOnlyWhenItIsARealFolder) {
    const fs::path installed = writeStore(qan::paths::applications() / "Storvane.app", "2.0");
    install(installed);
    const fs::path elsewhere = env.root.path() / "Keep";
    fs::create_directories(elsewhere / "data");
    const fs::path legacy = QANInstallationChecker::legacyBundlePath();
    fs::create_directory_symlink(elsewhere, legacy);
    EXPECT_EQ(QANInstallationChecker::performInstallationIfNeeded(), std::nullopt);
    EXPECT_TRUE(fs::exists(elsewhere / "data")) << "a link is never followed into";
    EXPECT_TRUE(fs::is_symlink(legacy));

    fs::remove(legacy);
    writeStore(legacy, "0.9");
    EXPECT_EQ(QANInstallationChecker::performInstallationIfNeeded(), std::nullopt);
    EXPECT_FALSE(fs::exists(legacy));
    EXPECT_EQ(legacyStops, 2);
}

TEST_F(InstallationTest, TheLocationCheck) {
    bool terminated = false;
    EXPECT_FALSE(QANInstallationChecker::checkApplicationLocation([&] { terminated = true; }));
    EXPECT_TRUE(terminated);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].rfind("欢迎使用VelmoraQandor！|", 0), 0u);
    install(qan::paths::applications() / "Storvane.app");
    EXPECT_TRUE(QANInstallationChecker::checkApplicationLocation([] {}));
}

TEST(InstallLog, RotatesOnceAboveTheLimit) {
    storvane::testing::StoreTestEnvironment env;
    for (const std::uintmax_t size :
         {InstallLog::kRotateAboveBytes, InstallLog::kRotateAboveBytes + 1}) {
        const fs::path file =
            env.root.path() / ("log" + std::to_string(size)) / "QANInstallation.log";
        fs::create_directories(file.parent_path());
        std::ofstream(file) << std::string(size, 'x');
        InstallLog log(file);
        log.log("QANInstall", "记录");
        fs::path old = file;
        old += ".old";
        const bool rotated = size > InstallLog::kRotateAboveBytes;
        EXPECT_EQ(fs::exists(old), rotated) << size;
        std::string text, error;
        ASSERT_EQ(qan::fileio::readWholeFile(file, text, error), qan::fileio::ReadOutcome::Read);
        EXPECT_EQ(text.size() < 100, rotated) << size;
        EXPECT_NE(text.find("] [QANInstall] 记录\n"), std::string::npos);
        log.log("QANInstall", "second");
        EXPECT_EQ(fs::exists(old), rotated) << "rotation happens once per process";
    }
}

}  // namespace
