#pragma once
// Starting the download engine's service, which the store does once at launch before its
// start-up tasks.
//
//   QANLibAria2ServiceFacade::sharedService().startWithCompletion(
//       [](bool success, const std::optional<QANError>& error) { startTasks(); });  // main queue
//
// The engine's transfers run on threads of their own and need no service process, so a start
// always succeeds; the completion still comes later, on the main queue, as callers expect.

#include <atomic>
#include <functional>
#include <optional>

#include "qan/error/qan_error.h"

class QANLibAria2ServiceFacade {
  public:
    using Completion = std::function<void(bool success, const std::optional<QANError>& error)>;

    static QANLibAria2ServiceFacade& sharedService();

    void startWithCompletion(Completion completion);
    bool isRunning() const { return running_.load(); }

  private:
    std::atomic<bool> running_{false};
};
