#pragma once
// Signing keys, a scripted user driver and an event recorder for update-cycle tests.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "loopback_http_server.h"
#include "upgrade/LoderoUpgrader.h"
#include "upgrade/SUUserDriver.h"

struct KeyPair {
    KeyPair();
    std::string publicKey() const;
    std::string sign(const std::string& data) const;
    unsigned char pk[32];
    unsigned char sk[64];
};

// Answers a found update with `choice` and remembers what it was shown.
class InstallingDriver : public SUUserDriver {
  public:
    void showUpdatePermissionRequest(std::function<void(bool, bool)> reply) override {
        reply(true, false);
    }
    void showUpdateFound(const SUAppcastItem&, int64_t stage,
                         std::function<void(SUUserUpdateChoice)> reply) override;
    void showReadyToInstallAndRelaunch(std::function<void(SUUserUpdateChoice)>) override {}
    void showInstallingUpdate() override {}
    void showUpdateInstalledAndRelaunched(bool relaunched, std::function<void()> ack) override;
    void showUpdateNotFound(const QANError&, std::function<void()> ack) override { ack(); }
    void showUpdaterError(const QANError& error, std::function<void()> ack) override;
    void showUserInitiatedUpdateCheck() override {}

    SUUserUpdateChoice choice = 1;
    std::mutex mutex;
    std::optional<int64_t> shownStage;
    std::optional<QANError> shownError;
    std::optional<bool> relaunched;
};

// Records the events of update cycles in order; waits for the end of a cycle.
class CycleRecorder : public LoderoExternalUpgraderDelegate {
  public:
    void didDownloadUpdate(LoderoUpgrader&, const SUAppcastItem&) override { note("downloaded"); }
    void willInstallUpdate(LoderoUpgrader&, const SUAppcastItem&) override { note("install"); }
    void willRelaunchApplication(LoderoUpgrader&) override { note("relaunch"); }
    void didAbortWithError(LoderoUpgrader&, const QANError& error) override;
    void didFinishUpdateCycleForUpdateCheck(LoderoUpgrader&, SUUpdateCheck kind,
                                            const std::optional<QANError>&) override;
    // False when no cycle ended within a minute.
    bool waitForCycle();
    std::vector<std::string> events();

    std::optional<QANError> aborted;
    std::optional<SUUpdateCheck> finishedKind;

  private:
    void note(const std::string& event);
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
    bool finished_ = false;
};

// Serves `archive` at "/u.zip" and a feed offering it as `version` with `signature`; `gray` is
// the update configuration that names the feed.
struct SignedFeed {
    SignedFeed(const std::string& archive, const std::string& version,
               const std::string& signature);
    LoopbackHttpServer server;
    std::string gray;
};

// Application "app" of bundle "com.velmora.qanmac" at version 3.1, trusting `publicKey`.
std::shared_ptr<LoderoUpgradeConfiguration> testConfiguration(const std::string& publicKey,
                                                              std::shared_ptr<SUUserDriver> driver);
