#pragma once
// A private HOME, a bundle identifier and helpers to read back what the facade wrote.

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "QANMacLog/QANMacLog.h"
#include "qan/testsupport/test_root.h"

namespace qanmaclog::testing {

inline constexpr char kBundleId[] = "com.velmora.qanmac";

class QANMacLogTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A directory identifier no other test of this process uses, so relog instances (one per
    // file prefix) are never shared between tests.
    std::string uniqueId(const std::string& suffix = "") const;
    // Flushes every logger and decodes the files of `dir`.
    std::string readBack(const std::string& dir) const;
    // What `action` printed on standard error.
    std::string stderrOf(const std::function<void()>& action) const;

    qan::testsupport::TestRoot root_;
    int run_ = 0;  // tells repeated runs in one process apart
};

}  // namespace qanmaclog::testing
