#pragma once
// A private folder root plus the log lines written during one test.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QANMacLog/QANMacLog.h"
#include "QANMacTessel/QANMacTessel.h"
#include "QANMacTessel/testing/StoresReset.h"
#include "qan/testsupport/test_root.h"

namespace kestrom::testing {

class BaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QANMacLog::setupIsRelease(true, "kestrom-base-test", "", QANMacLogLevelDebug);
        QANMacLog::registerBypassHandler([this](QANMacLogLevel, const std::string&,
                                                const std::string&, const std::string&, int32_t,
                                                const std::string& message) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(message);
        });
    }
    void TearDown() override { QANMacLog::registerBypassHandler(nullptr); }

    bool logged(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
    }

    std::filesystem::path path(const std::string& relative) const {
        return root_.path() / relative;
    }

    // Writes `content` to a file below the root, creating its folders.
    std::filesystem::path writeFile(const std::string& relative, const std::string& content) {
        const std::filesystem::path file = path(relative);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

    qan::testsupport::TestRoot root_;

  private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// The same with the key-value stores set up below the private root. The stores stay open for
// the whole process otherwise: closing them keeps one test's values out of the next one.
class PublicStoreTest : public BaseTest {
  protected:
    void SetUp() override {
        BaseTest::SetUp();
        QANMacTessel::setupIsRelease(true, "kestrom-base-test", "");
    }
    void TearDown() override {
        qanmac_tessel::testing::resetStores();
        BaseTest::TearDown();
    }
};

}  // namespace kestrom::testing
