#pragma once
// What the window side's tests stand on: a private root with its own public store (the shared
// settings and the store's configuration read it), every process-wide value the shell touches
// put back afterwards, and a shell whose neighbours are recorded instead of run.
//
//   class MyTest : public storvane::testing::ShellFixture {};
//   TEST_F(MyTest, X) {
//       QtStoreShell& shell = makeShell();
//       shell.setupMainUI();
//       EXPECT_EQ(exits, std::vector<int>{});
//   }

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ReportRecorder.h"
#include "StoreTestEnvironment.h"
#include "StorvaneShell/QtStoreShell.h"

namespace storvane::testing {

class ShellFixture : public ::testing::Test {
  protected:
    ShellFixture();
    ~ShellFixture() override;

    // A shell with recording neighbours; one per test.
    QtStoreShell& makeShell();
    QtStoreShell::Environment recordingEnvironment();

    // A global setting of the shared settings ("packageSettings" -> "global").
    void setGlobalSetting(const std::string& key, const nlohmann::json& value);
    // The app-state store reports an app downloading (or nothing).
    void setDownloading(bool downloading);

    StoreTestEnvironment env;
    ReportRecorder events;
    std::unique_ptr<QtStoreShell> shell;

    bool finishedLaunching = true;
    bool trayAvailable = false;
    int loadContentCalls = 0;
    int environmentChecks = 0;
    int engineFetches = 0;
    int reportersMade = 0;
    int webViewPreloads = 0;
    std::vector<int> exits;
};

}  // namespace storvane::testing
