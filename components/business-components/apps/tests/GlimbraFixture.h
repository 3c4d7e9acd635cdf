#pragma once
// A Glimbra helper on fakes: a recording workspace, a clock the test moves, main-queue tasks
// the test runs, and a store bundle with Glimbra.app beside it in the applications folder.

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AppsFixture.h"
#include "KestromApps/GlimbraHelper.h"
#include "log_capture.h"
#include "qan/paths/paths.h"
#include "qan/testsupport/test_root.h"

namespace apps_test {

class GlimbraFixture : public ::testing::Test {
  protected:
    GlimbraFixture() {
        storeExe = qan::paths::applications() / "Store.app/Contents/MacOS/Store";
        glimbraApp = (qan::paths::applications() / "Glimbra.app").string();
    }

    // Writes Glimbra.app with the given executable script.
    void installGlimbra(const std::string& script = "#!/bin/sh\nexit 0\n") {
        writeBundle(glimbraApp, GlimbraBundleIdentifier, "1.0", "1", script);
    }

    GlimbraHelper& helper() {
        if (!helper_) helper_ = std::make_unique<GlimbraHelper>(environment());
        return *helper_;
    }

    GlimbraHelper::Environment environment() {
        GlimbraHelper::Environment env;
        env.workspace = workspace;
        env.publicStore = store.get();
        env.ownBundleIdentifier = ownBundleId;
        env.executablePath = storeExe;
        env.post = [this](const std::string& name, const std::string& info) {
            posts.push_back(name + " " + info);
            return true;
        };
        env.now = [this] { return now; };
        env.onMain = [this](std::function<void()> task) { mainTasks.push_back(std::move(task)); };
        env.afterOnMain = [this](std::chrono::milliseconds delay, std::function<void()> task) {
            delayed.emplace_back(delay, std::move(task));
        };
        env.isMainThread = [] { return true; };
        if (probe) env.runProbe = probe;
        return env;
    }

    void runMain() {
        while (!mainTasks.empty()) {
            auto task = std::move(mainTasks.front());
            mainTasks.pop_front();
            task();
        }
    }

    size_t opens() const {
        size_t n = 0;
        for (const auto& call : workspace->calls) n += call.rfind("open ", 0) == 0;
        return n;
    }

    qan::testsupport::TestRoot root;
    piplet::testing::LogCapture logs;
    std::unique_ptr<QANMacTessel> store = privateStore(root.path());
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
    std::string ownBundleId = "com.velmora.qanmac";
    std::filesystem::path storeExe;
    std::string glimbraApp;
    GlimbraHelper::ProbeRunner probe;
    double now = 1000;
    std::vector<std::string> posts;
    std::deque<std::function<void()>> mainTasks;
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> delayed;

  private:
    std::unique_ptr<GlimbraHelper> helper_;
};

}  // namespace apps_test
