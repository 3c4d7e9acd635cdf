#include "KestromReport/QANJXDataReportManager.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "KestromBase/QANDirectory.h"
#include "KestromReport/QANDataReportParamsBuilder.h"
#include "KestromReport/QANJXDataReport.h"
#include "QANMacTessel/QANMacTessel.h"
#include "Trackwell/TWTrackwell.h"
#include "log_capture.h"
#include "qan/testsupport/test_root.h"

namespace {

TEST(QANJXDataReportManager, SetupWiresTheSharedPiecesTogether) {
    qan::testsupport::TestRoot root;
    piplet::testing::LogCapture logs;
    QANMacTessel::setupIsRelease(true, "report.test", "");

    QANJXDataReportManager::sharedInstance().setupReport(true);

    EXPECT_TRUE(gIsDebug.load());
    std::filesystem::path folder =
        std::filesystem::path(QANDirectory::getMarketApplicationSupportDir()) / "QANJX";
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(TWTrackwell::sharedInstance().documentPath(), folder);
    EXPECT_TRUE(TWTrackwell::sharedInstance().component()->configuration().debugMode);
    nlohmann::json base = QANDataReportParamsBuilder::builder().baseParams();
    EXPECT_EQ(base.value("biz_id", ""), "macqan");
    EXPECT_EQ(base.value("client_type", ""), "3");
    EXPECT_TRUE(logs.contains(2, "initJXSDK"));
    EXPECT_TRUE(logs.contains(2, "setup data report: {"));
}

}  // namespace
