// What the service's start leaves in its logs: its own IPC log and the diagnosis log that
// the SDK bundle's facades write to.

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "qan/paths/paths.h"
#include "raw_client.h"
#include "service_fixture.h"
#include "tarn/log/testing/block_reader.h"

namespace servalo::testing {
namespace {

namespace fs = std::filesystem;
using StartLog = ServiceFixture;

// The decoded records of the service's diagnosis log (its mapped buffer and its day files).
std::string diagnosisLog() {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry :
         fs::recursive_directory_iterator(qan::paths::logs("com.velmora.qanmac"), ec)) {
        if (entry.path().parent_path().filename() != "log_servalo") continue;
        const auto extension = entry.path().extension();
        if (extension == ".mmap3" || extension == ".relog") files.push_back(entry.path());
    }
    return tarn::log::testing::DecodeFiles(files);
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(StartLog, RemoteConfigurationDefaultsAreReadWithoutErrors) {
    startService();
    // The long link reads its settings from the remote configuration, which the service never
    // sets up: its first read says so once.
    std::string log;
    for (int i = 0; i < 300 && log.find("LoderoConfig 未设置") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        log = diagnosisLog();
    }
    ASSERT_NE(log.find("LoderoConfig 未设置"), std::string::npos)
        << "no read of the remote configuration within 30 s:\n"
        << log;
    EXPECT_EQ(log.find("LoderoConfig 未初始化"), std::string::npos) << log;
}

TEST_F(StartLog, ListeningAndEachAcceptAreLoggedOnce) {
    startService();
    {
        RawClient first(socketPath_);
        RawClient second(socketPath_);
        ASSERT_TRUE(first.regist("com.example.first"));
        ASSERT_TRUE(second.regist("com.example.second"));
        ASSERT_TRUE(first.readAction("appConnected"));  // the second's announcement
    }
    const std::string log = waitForIpcLog(
        [](const std::string& text) { return count(text, "[UDS] Client connected fd=") >= 3; });
    EXPECT_EQ(count(log, "[UDS] Daemon started. Listening at: " + socketPath_), 1u) << log;
    EXPECT_EQ(count(log, "[UDS] Client connected fd="), 3u) << log;  // startService's probe too
}

TEST_F(StartLog, LinesStillWaitingAreWrittenOutWhenTheServiceIsTerminated) {
    ChildProcess& service = launchService();
    ASSERT_TRUE(waitListening(service));
    RawClient first(socketPath_);
    RawClient second(socketPath_);
    ASSERT_TRUE(first.regist("com.example.first"));
    ASSERT_TRUE(second.regist("com.example.last"));
    ASSERT_TRUE(first.readAction("appConnected"));  // the last registration is done
    service.stop();                                 // SIGTERM
    EXPECT_FALSE(service.running());
    const std::string log = ipcLog();
    EXPECT_NE(log.find("Process registered: com.example.last"), std::string::npos) << log;
}

}  // namespace
}  // namespace servalo::testing
