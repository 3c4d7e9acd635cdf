// A page served by qan-backend calls every page module of the library through the bridge.

#include <QVariantMap>
#include <gtest/gtest.h>

#include "PageModuleTest.h"

namespace {

class LibraryModules : public PageModuleTest {};

TEST_F(LibraryModules, APageReachesEveryModule) {
    ASSERT_TRUE(loadAndWait(*view_, server_.url("/web/modules/tour.html")));
    eval(*view_, QStringLiteral("runTour()"));
    ASSERT_TRUE(evalUntil(*view_, QStringLiteral("tourDone()"), 30000).toBool())
        << "answered: "
        << eval(*view_, QStringLiteral("JSON.stringify(window.tour)")).toString().toStdString();
    const QVariantMap tour = eval(*view_, QStringLiteral("window.tour")).toMap();
    for (const char* module : {"application", "basicInfo", "clientInfo", "cloginManager",
                               "directory", "file", "systemFeedback", "ui", "window"}) {
        const QVariantMap answer = tour.value(QString::fromLatin1(module)).toMap();
        const int code = answer.value(QStringLiteral("code")).toString().toInt();
        // Dispatch failures are -10001 ... -10006; a module's own answers are anything else.
        EXPECT_FALSE(code <= -10001 && code >= -10006)
            << module << ": " << answer.value(QStringLiteral("message")).toString().toStdString();
    }
    EXPECT_EQ(tour.value(QStringLiteral("window")).toMap().value(QStringLiteral("result")),
              QStringLiteral("modules-test"));
}

}  // namespace
