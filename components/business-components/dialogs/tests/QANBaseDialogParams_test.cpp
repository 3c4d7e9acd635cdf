#include "KestromDialogs/QANBaseDialogParams.h"

#include <gtest/gtest.h>

TEST(QANBaseDialogParams, NewRecordHoldsTheDefaults) {
    const QANBaseDialogParams params;
    EXPECT_EQ(params.title, "");
    EXPECT_EQ(params.message, "");
    EXPECT_EQ(params.cancelButtonTitle, QStringLiteral("取消"));
    EXPECT_EQ(params.confirmButtonTitle, QStringLiteral("确认"));
    EXPECT_EQ(params.windowWidth, 320);
    EXPECT_EQ(params.cornerRadius, 0);
    EXPECT_FALSE(params.useHUDMaterial);
    EXPECT_FALSE(params.needHideCancelButton);
    EXPECT_FALSE(params.reportParams.has_value());
    EXPECT_FALSE(params.footerText.has_value());
    EXPECT_FALSE(params.footerLinkText.has_value());
    EXPECT_FALSE(params.footerLinkAction);
}

TEST(QANBaseDialogParams, ReportIdsAreAbsentByDefault) {
    const QANBaseDialogReportParams report;
    EXPECT_FALSE(report.cardId);
    EXPECT_FALSE(report.pageId);
    EXPECT_FALSE(report.confirmButtonElementId);
    EXPECT_FALSE(report.cancelButtonElementId);
}
