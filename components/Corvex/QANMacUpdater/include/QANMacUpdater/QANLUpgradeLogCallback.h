#pragma once
// Writes the upgrade SDK's messages to the default logger: levels 0-3 become DEBUG, INFO,
// WARN and ERROR under `tag` ("UpgradeLog" when empty); other levels are dropped.

#include <string>

#include "upgrade/LULogCallback.h"

class QANLUpgradeLogCallback final : public LULogCallback {
  public:
    explicit QANLUpgradeLogCallback(std::string tag = {}) : tag_(std::move(tag)) {}
    void onLogMessage(const std::string& message, int64_t logLevel) override;
    const std::string& tag() const { return tag_; }

  private:
    std::string tag_;
};
