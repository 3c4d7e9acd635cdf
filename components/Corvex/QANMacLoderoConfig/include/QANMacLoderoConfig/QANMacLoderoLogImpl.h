#pragma once
// The configuration service's log lines into the program's logger, from `logLevel` up.

#include <atomic>
#include <cstdint>
#include <memory>

#include "QANMacLoderoConfig/QANMacTalonLogBridge.h"

class QANMacLoderoLogImpl final : public QANMacTalonLogBridge {
  public:
    static const std::shared_ptr<QANMacLoderoLogImpl>& sharedInstance();

    void setLogLevel(int64_t level) override { logLevel_.store(level); }
    int64_t logLevel() const { return logLevel_.load(); }

  protected:
    bool accepts(int64_t level) const override { return level >= logLevel_.load(); }

  private:
    std::atomic<int64_t> logLevel_{0};
};
