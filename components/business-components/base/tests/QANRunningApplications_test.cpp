#include "KestromBase/QANRunningApplications.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseTestFixture.h"
#include "EngineBundleFixture.h"

namespace {

namespace fs = std::filesystem;
using kestrom::testing::BaseTest;
using kestrom::testing::text;
using kestrom::testing::writeBundle;

class QANRunningApplicationsTest : public BaseTest {};

TEST_F(QANRunningApplicationsTest, ListsBundlesFromAFakeProc) {
    const fs::path engine = path("apps/qan_mac.app");
    writeBundle(engine, {{"CFBundleIdentifier", text("com.velmora.qanmac.engine")}}, "qan_mac");
    const fs::path bare = path("apps/Bare.app");
    writeBundle(bare, {}, "bare");
    const fs::path proc = path("proc");
    const struct {
        const char* pid;
        fs::path exe;
    } processes[] = {
        {"42", engine / "Contents/MacOS/qan_mac"},
        {"7", bare / "Contents/MacOS/bare"},
        {"100", "/usr/bin/plain-tool"},
        {"self", engine / "Contents/MacOS/qan_mac"},
        {"9", path("apps/NotABundle/Contents/MacOS/x")},
    };
    for (const auto& p : processes) {
        fs::create_directories(proc / p.pid);
        fs::create_symlink(p.exe, proc / p.pid / "exe");
    }
    fs::create_directories(proc / "55");  // no exe link: a kernel thread or a foreign process

    const std::vector<QANRunningApplication> expected = {
        {7, "", bare.string()},
        {42, "com.velmora.qanmac.engine", engine.string()},
    };
    EXPECT_EQ(QANRunningApplications::list(proc.string()), expected);
    EXPECT_TRUE(QANRunningApplications::list(path("none").string()).empty());
}

}  // namespace
