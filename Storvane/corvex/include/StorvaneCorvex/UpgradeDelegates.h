#pragma once
// The update delegates of the store's three targets, given to the updaters by the update
// configuration (CorvexConfigManager::createQANUpdateConfig).
//
//   config.marketDelegate = MarketUpgradeDelegate::create();
//   config.engineDelegate = EngineUpgradeDelegate::create();
//   config.exeEngineDelegate = ExeEngineUpgradeDelegate::create();
//
// Their behaviour is QANUpgradeTargetDelegate's; the target decides names, notifications,
// reports, texts and the default failure error.

#include <memory>

#include "StorvaneCorvex/QANUpgradeTargetDelegate.h"

class MarketUpgradeDelegate final : public QANUpgradeTargetDelegate {
  public:
    static std::shared_ptr<MarketUpgradeDelegate> create(Environment environment = {});

  private:
    explicit MarketUpgradeDelegate(Environment environment);
};

class EngineUpgradeDelegate final : public QANUpgradeTargetDelegate {
  public:
    static std::shared_ptr<EngineUpgradeDelegate> create(Environment environment = {});

  private:
    explicit EngineUpgradeDelegate(Environment environment);
};

class ExeEngineUpgradeDelegate final : public QANUpgradeTargetDelegate {
  public:
    static std::shared_ptr<ExeEngineUpgradeDelegate> create(Environment environment = {});

  private:
    explicit ExeEngineUpgradeDelegate(Environment environment);
};
