#pragma once
// The user-interface requests of the software-update framework. Each request that carries a
// reply or acknowledgement expects it to be called once, from any thread.

#include <cstdint>
#include <functional>
#include <optional>

#include "qan/error/qan_error.h"
#include "upgrade/SUAppcastItem.h"

// 1 install, 0 skip the found update.
using SUUserUpdateChoice = int64_t;

class SUUserDriver {
  public:
    virtual ~SUUserDriver() = default;
    // Reply: automatic checks on?, send the system profile?
    virtual void showUpdatePermissionRequest(
        std::function<void(bool automaticChecks, bool sendSystemProfile)> reply) = 0;
    virtual void showUpdateFound(const SUAppcastItem& item, int64_t stage,
                                 std::function<void(SUUserUpdateChoice)> reply) = 0;
    virtual void showReadyToInstallAndRelaunch(std::function<void(SUUserUpdateChoice)> reply) = 0;
    virtual void showInstallingUpdate() = 0;
    virtual void showUpdateInstalledAndRelaunched(bool relaunched,
                                                  std::function<void()> acknowledgement) = 0;
    virtual void showUpdateNotFound(const QANError& error,
                                    std::function<void()> acknowledgement) = 0;
    virtual void showUpdaterError(const QANError& error, std::function<void()> acknowledgement) = 0;
    virtual void showUserInitiatedUpdateCheck() = 0;
    // Release notes, download and extraction progress, focus and dismissal need no answer.
    virtual void showDownloadInitiated() {}
    virtual void dismissUpdateInstallation() {}
};
