#pragma once
// The service with its peers as real processes in a temporary HOME: the service itself, the
// stand-in engines (qan-engine) and the stand-in store (servalo_test_store, put where the
// service starts the store from). Every process is stopped by its pid at the end, also when a
// test fails; the service's log and the engines' output are printed when it failed.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "QANSocketClient/QANSocketMsgData.h"
#include "child_process.h"
#include "qan/testsupport/test_root.h"
#include "raw_client.h"
#include "test_client.h"

namespace servalo::testing {

using qan_engine::testing::ChildProcess;

class ServiceFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Puts the stand-in store in place with these flags (added to "--record <storeRecord>").
    void installStore(const std::vector<std::string>& flags = {});
    // Starts the service and waits until its socket accepts.
    void startService();
    // Starts another copy of the service without waiting (it may end at once).
    ChildProcess& launchService();
    // True once the socket accepts; false when `service` ended first or it never did.
    bool waitListening(ChildProcess& service);
    // Starts a stand-in engine joined to the service.
    ChildProcess& startEngine(const std::string& role, const std::vector<std::string>& flags = {});
    // Registers `peer` under `role`, then connects `sender` under `senderRole`; true once the
    // peer got the sender's "appConnected", which reaches registered connections only.
    bool registerBefore(RawClient& peer, const std::string& role, TestClient& sender,
                        const std::string& senderRole);
    // Waits for the first line of the store's record that matches (the "started" line included).
    std::optional<nlohmann::json> waitForStoreRecord(
        const std::function<bool(const nlohmann::json&)>& match);
    std::vector<nlohmann::json> storeRecords() const;
    // The service's IPC log ("servalo.err") as it is now.
    static std::string ipcLog();
    // The IPC log once `done` holds for it (the service writes its lines out in batches, a
    // moment after it logged them); as it is at the bound otherwise.
    static std::string waitForIpcLog(const std::function<bool(const std::string&)>& done);

    // A request or event: the client library fills type, from, pid and the request's id.
    static QANSocketMsgData message(const std::string& action, const std::string& to,
                                    std::map<std::string, std::string> info = {});

    std::unique_ptr<qan::testsupport::TestRoot> root_;
    std::string socketPath_;
    std::filesystem::path storeRecord_;

  private:
    void stopStore();
    void printDiagnostics() const;

    std::filesystem::path storeFlags_;
    std::vector<std::unique_ptr<ChildProcess>> services_;
    std::vector<std::unique_ptr<ChildProcess>> engines_;
};

}  // namespace servalo::testing
