#pragma once
// The mediators of one instance over the host's implementations, and the log mediator that
// prefixes every line with the instance's identity.
//
//   center.logMediator().log(2, "[Ferrant][FRConfigManager]", __FILE__, __LINE__, __func__,
//                            "拉取完成");
//   // "[10001][] " + " " + "拉取完成" goes to the host's logger

#include <memory>
#include <optional>
#include <string>

#include "Ferrant/core/FRKVStorageProtocols.h"
#include "Ferrant/core/FRLogProtocols.h"
#include "Ferrant/core/FRNetworkProtocols.h"
#include "Ferrant/core/FerrantDepends.h"
#include "Ferrant/core/FerrantJsonModelMediator.h"

namespace ferrant {

class FerrantSDKSettings;

class FRLogMediator {
  public:
    FRLogMediator(std::shared_ptr<TalonLogProtocol> impl,
                  std::weak_ptr<FerrantSDKSettings> settings)
        : logImpl_(std::move(impl)), settings_(std::move(settings)) {}

    void setLogLevel(int64_t level) const {
        if (logImpl_) logImpl_->setLogLevel(level);
    }
    // No line for no content. "[systemId][envId] " (and "[sceneId][pullConfigType] " for the
    // A/B-test system) and one more blank go before the content.
    void log(int64_t level, const std::string& tag, const char* file, int32_t line,
             const char* function, const std::optional<std::string>& content) const;

  private:
    std::shared_ptr<TalonLogProtocol> logImpl_;
    std::weak_ptr<FerrantSDKSettings> settings_;
};

class FRMediatorCenter {
  public:
    FRMediatorCenter(const FerrantDepends& depends, std::weak_ptr<FerrantSDKSettings> settings)
        : kvMediator_(depends.kvImpl),
          logMediator_(depends.logImpl, settings),
          netMediator_(depends.httpImpl),
          jsonModelMediator_(depends.jsonModelImpl),
          settings_(std::move(settings)) {}

    const FRKVStorageFactoryMediator& kvMediator() const { return kvMediator_; }
    const FRLogMediator& logMediator() const { return logMediator_; }
    const FRNetworkMediator& netMediator() const { return netMediator_; }
    const FerrantJsonModelMediator& jsonModelMediator() const { return jsonModelMediator_; }
    std::shared_ptr<FerrantSDKSettings> settings() const { return settings_.lock(); }

  private:
    FRKVStorageFactoryMediator kvMediator_;
    FRLogMediator logMediator_;
    FRNetworkMediator netMediator_;
    FerrantJsonModelMediator jsonModelMediator_;
    std::weak_ptr<FerrantSDKSettings> settings_;
};

}  // namespace ferrant
