#pragma once
// The three updaters of the product: the store, the Android engine and the Windows engine.
//
//   auto& manager = QANMacUpdateManager::sharedInstance();
//   manager.setUpWithConfig(config);
//   manager.getMarketUpdater()->checkForUpdatesInBackground();
//   manager.switchSentu36(newDeviceId);

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "QANMacUpdater/QANMacUpdateConfig.h"
#include "QANMacUpdater/QANUpdater.h"

namespace qanmac_updater::testing {
void resetUpdateManager();
}

class QANMacUpdateManager {
  public:
    static constexpr uint64_t kEngineType = 1;
    static constexpr uint64_t kExeEngineType = 2;

    static QANMacUpdateManager& sharedInstance();
    QANMacUpdateManager();

    void setUpWithConfig(const QANMacUpdateConfig& config);
    void reloadEngineUpdater(const QANMacUpdateConfig& config);
    void reloadExeEngineUpdater(const QANMacUpdateConfig& config);
    void switchSentu36(const std::optional<std::string>& sentu36);

    static std::shared_ptr<QANUpdaterParam> createMarketUpdateParams(const QANMacUpdateConfig& c);
    static std::shared_ptr<QANUpdaterParam> createEngineUpdateParam(const QANMacUpdateConfig& c);
    static std::shared_ptr<QANUpdaterParam> createExeEngineUpdateParam(const QANMacUpdateConfig& c);

    std::shared_ptr<QANUpdater> getMarketUpdater() const;
    std::shared_ptr<QANUpdater> getEngineUpdater() const;
    std::shared_ptr<QANUpdater> getExeEngineUpdater() const;
    // A new updater for one target (1 Android engine, 2 Windows engine, else the store), owned
    // by the caller.
    std::shared_ptr<QANUpdater> getFetchConfigUpdater(const QANMacUpdateConfig& config,
                                                      uint64_t type);

  private:
    friend void qanmac_updater::testing::resetUpdateManager();

    mutable std::mutex mutex_;
    std::shared_ptr<QANUpdater> marketUpdater_;
    std::shared_ptr<QANUpdater> engineUpdater_;
    std::shared_ptr<QANUpdater> exeEngineUpdater_;
};
