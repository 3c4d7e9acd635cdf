#pragma once
// One target's updater: its own upgrade-SDK instance, the silent user driver and the event
// bridge. Requests that need a started SDK wait until the start has finished.
//
//   auto updater = QANUpdater::create();
//   updater->setUpWithConfig(param);
//   updater->updateConfigWithCompletion([](auto model, const QANError& error) { ... });

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "QANMacUpdater/CustomSilentMarketUserDriver.h"
#include "QANMacUpdater/QANUpdaterParam.h"
#include "QANMacUpdater/QANUpgradeDelegate.h"
#include "QANMacUpdater/QANUpgradeModel.h"
#include "qan/error/qan_error.h"
#include "upgrade/LoderoUpgrader.h"

class QANUpdater : public std::enable_shared_from_this<QANUpdater> {
  public:
    // The framework's remembered skipped version in a defaults domain.
    static constexpr char kSkippedVersionKey[] = "SUSkippedVersion";

    using ConfigCompletion =
        std::function<void(const std::optional<QANUpgradeModel>&, const QANError&)>;

    static std::shared_ptr<QANUpdater> create();

    void setUpWithConfig(std::shared_ptr<QANUpdaterParam> param);

    void checkForUpdates();
    void checkForUpdatesInBackground();
    void checkForFeedUpdates();
    void checkForFeedUpdatesInBackground();
    void skipFeedUpdates();
    int64_t getUserAction() const;

    std::optional<QANUpgradeModel> getConfigModelWithError(QANError* error);
    void updateConfigWithCompletion(ConfigCompletion completion);
    void setProfileValue(const std::string& value, const std::string& key);
    void switchGuid(const std::optional<std::string>& guid);
    void switchSentu(const std::optional<std::string>& sentu);
    void clearSkipUpdateRecord();

    // Runs `block` now when not set up or already started, else once the start has finished.
    void enqueueUntilStartFinished(std::function<void()> block, const std::string& desc);
    void handleStartFinished(const std::optional<QANError>& error);

    const std::shared_ptr<LoderoUpgrader>& updater() const { return updater_; }
    const std::shared_ptr<QANUpgradeDelegate>& delegate() const { return delegate_; }
    const std::shared_ptr<CustomSilentMarketUserDriver>& userDriver() const { return userDriver_; }
    std::shared_ptr<QANUpdaterParam> updateParams() const;
    bool hasSetUp() const;
    bool isStartFinished() const;
    // The configuration of the last start call (for inspection).
    std::shared_ptr<const LoderoUpgradeConfiguration> lastConfiguration() const;

  private:
    QANUpdater();
    void runCheck(const char* name, bool clearSkipped, void (LoderoUpgrader::*check)());
    void switchIdentity(const std::optional<std::string>& value, const char* name,
                        void (LoderoUpgrader::*apply)(const std::string&));

    mutable std::mutex mutex_;
    bool hasSetUp_ = false;
    bool isStartFinished_ = false;
    std::vector<std::function<void()>> pendingStartRequests_;
    std::shared_ptr<QANUpdaterParam> updateParams_;
    std::shared_ptr<const LoderoUpgradeConfiguration> lastConfiguration_;
    std::shared_ptr<LoderoUpgrader> updater_;
    std::shared_ptr<QANUpgradeDelegate> delegate_;
    std::shared_ptr<CustomSilentMarketUserDriver> userDriver_;
};
