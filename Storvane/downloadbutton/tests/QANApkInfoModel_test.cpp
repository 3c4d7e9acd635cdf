#include "StorvaneDownloadButton/QANApkInfoModel.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ReportRecorder.h"
#include "StoreTestEnvironment.h"
#include "StorvaneCore/QANDownloadInstallReporter.h"

namespace {

TEST(QANApkInfoModel, StatePredicates) {
    // State, then: installed, download, active, installing, active task, download box,
    // user manage.
    const struct {
        const char* state;
        bool installed, download, active, installing, task, box, manage;
    } cases[] = {
        {"Installed", true, false, false, false, false, false, true},
        {"BeginLaunch", true, false, false, false, false, false, true},
        {"NeedUpdate", true, false, false, false, false, false, true},
        {"INIT", false, true, false, false, false, true, true},
        {"active", false, true, true, false, true, true, true},
        {"waiting", false, true, true, false, true, true, true},
        {"paused", false, true, false, false, false, true, true},
        {"complete", false, true, false, false, false, true, true},
        {"removed", false, true, false, false, false, false, false},
        {"BeginInstall", false, false, true, true, true, true, true},
        {"Installing", false, false, true, true, true, true, true},
        {"InstallError", false, false, false, false, false, true, true},
        {"BeginUninstall", false, false, false, false, true, false, true},
        {"UnInstallCancel", false, false, false, false, false, false, true},
        {"EndUninstall", false, false, false, false, false, false, false},
        {"fetchComplete", false, false, false, false, false, true, true},
    };
    for (const auto& c : cases) {
        QANApkInfoModel model("com.x", c.state);
        EXPECT_EQ(model.isInInstalledState(), c.installed) << c.state;
        EXPECT_EQ(model.isInDownloadState(), c.download) << c.state;
        EXPECT_EQ(model.isInActiveState(), c.active) << c.state;
        EXPECT_EQ(model.isInInstallingState(), c.installing) << c.state;
        EXPECT_EQ(model.hasActiveTask(), c.task) << c.state;
        EXPECT_EQ(model.isInDownloadBoxState(), c.box) << c.state;
        EXPECT_EQ(model.isInUserManageState(), c.manage) << c.state;
    }
}

TEST(QANApkInfoModel, Kinds) {
    QANApkInfoModel model("com.velmora.macexe.notepad", QANApkStateInit);
    EXPECT_TRUE(model.isExeApp());
    EXPECT_TRUE(model.isFormStore());
    model.installFrom = QANInstallFromLocalInstall;
    EXPECT_FALSE(model.isFormStore());
    QANApkInfoModel native("com.example.tool", QANApkStateInit);
    native.gameType = 21;
    EXPECT_TRUE(native.isMacNativeApp());
    EXPECT_FALSE(native.isExeApp());
}

TEST(QANApkInfoModel, OnlyARealChangeIsReported) {
    storvane::testing::StoreTestEnvironment env;
    storvane::testing::ReportRecorder events;
    QANDownloadInstallReporter::Environment reporterEnv;
    reporterEnv.report = events.sink();
    reporterEnv.installedRecord = [](const std::string&) { return std::nullopt; };
    reporterEnv.downloadRecord = [](const std::string&) { return std::nullopt; };
    reporterEnv.networkReachable = [] { return true; };
    QANDownloadInstallReporter::setEnvironment(reporterEnv);
    QANDownloadInstallReporter::resetProcessState();

    QANApkInfoModel model("com.x", QANApkStateActive);
    model.updateApkState(QANApkStatePaused, "pause");
    model.updateApkState(QANApkStatePaused, "pause again");
    model.updateApkState(QANApkStateActive, "resume", /*needReport=*/false);
    EXPECT_EQ(events.codes(), std::vector<std::string>{"app_pause"});
    EXPECT_TRUE(env.logs.contains(2, "[updateApkState] pkg=com.x active -> paused reason=pause"));

    QANDownloadInstallReporter::setEnvironment({});
    QANDownloadInstallReporter::resetProcessState();
}

}  // namespace
