#pragma once
// The resource service's log lines into the program's logger, every level passed on.

#include <memory>

#include "QANMacLoderoConfig/QANMacTalonLogBridge.h"

class QANMacDeponaLogImpl final : public QANMacTalonLogBridge {
  public:
    static const std::shared_ptr<QANMacDeponaLogImpl>& sharedInstance();

    // Every level is passed on; the level is not kept.
    void setLogLevel(int64_t level) override { (void)level; }

  protected:
    bool accepts(int64_t level) const override {
        (void)level;
        return true;
    }
};
