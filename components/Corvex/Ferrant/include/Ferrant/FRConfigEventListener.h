#pragma once
// Events of the configuration service. Every method has an empty default, so a listener
// overrides only what it wants. The request-finished event may run beside the others; all
// others arrive one at a time on the service's event queue.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Ferrant/FRConfigInfo.h"
#include "qan/error/qan_error.h"

class FRConfigEventListener {
  public:
    virtual ~FRConfigEventListener() = default;
    virtual void onConfigInfoInited() {}
    virtual void onConfigChanged(const std::vector<std::string>& keys) { (void)keys; }
    // An empty error means success.
    virtual void onConfigRequestFinished(const QANError& error) { (void)error; }
    virtual void onConfigPullTypeAllProcessFinished(const QANError& error) { (void)error; }
    virtual void onGetConfigInfoInvoked(const std::string& key,
                                        const std::optional<FRConfigInfo>& configInfo,
                                        bool needReport) {
        (void)key, (void)configInfo, (void)needReport;
    }
};
