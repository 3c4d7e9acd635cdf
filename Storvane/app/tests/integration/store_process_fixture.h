#pragma once
// The store program as a real process in a temporary root: a copy of the built bundle placed
// where a test wants it (the applications folder, an extracted disk image), the stand-in
// backend, the stand-in engines, and the store's own logs read back. Every process started
// here, and every process started from inside the root (the background service, a relaunched
// store), is stopped by its pid at the end, also when a test fails.
//
//   StoreProcess store;                              // in SetUp: root, backend
//   auto bundle = store.placeBundle(qan::paths::applications());
//   store.start(bundle);
//   ASSERT_TRUE(store.waitForLog("applicationDidFinishLaunch finish"));

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "qan/process/run.h"
#include "qan/testsupport/test_root.h"
#include "qan_backend/testing/backend_process.h"

namespace storvane::testing {

class StoreProcessTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A copy of the built bundle at "<folder>/Storvane.app" (its executables hard-linked).
    std::filesystem::path placeBundle(const std::filesystem::path& folder);
    static std::filesystem::path executableOf(const std::filesystem::path& bundle);
    // Starts the store of `bundle` with `arguments`; output to "<root>/store.out".
    qan_engine::testing::ChildProcess& start(const std::filesystem::path& bundle,
                                             const std::vector<std::string>& arguments = {});
    // Runs the store of `bundle` to its end, with standard output captured.
    static qan::process::RunResult run(const std::filesystem::path& bundle,
                                       const std::vector<std::string>& arguments);
    qan_engine::testing::ChildProcess& startEngine(const std::string& role);

    // The store's decoded log records, and a wait for one that holds `text`.
    std::string storeLog() const;
    bool waitForLog(const std::string& text,
                    std::chrono::milliseconds deadline = std::chrono::seconds(40)) const;
    // The background service's text log.
    std::string serviceLog() const;
    bool waitForServiceLog(const std::string& text,
                           std::chrono::milliseconds deadline = std::chrono::seconds(40)) const;
    // Processes of this user whose executable is `executable`.
    static std::vector<pid_t> processesOf(const std::filesystem::path& executable);

    std::unique_ptr<qan::testsupport::TestRoot> root_;
    std::unique_ptr<qan_backend::testing::BackendProcess> backend_;

  private:
    void stopEverythingInTheRoot();

    std::vector<std::unique_ptr<qan_engine::testing::ChildProcess>> children_;
};

}  // namespace storvane::testing
