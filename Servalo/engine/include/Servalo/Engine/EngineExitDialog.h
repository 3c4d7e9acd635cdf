#pragma once
// Has the store warn the user that the hung engine is about to be ended, starting the store
// hidden when it is not there; a store that cannot be had means the engine is ended at once.
//
//   EngineExitDialog dialog(hooks);
//   dialog.sendShowDialogMessageToStore();   // from the liveness monitor's shut-down

#include <functional>
#include <sys/types.h>

#include "qan/error/qan_error.h"

namespace servalo::engine {

struct EngineExitDialogHooks {
    std::function<bool()> isStoreConnected;
    // Writes `appStoreMessageShowEngineExitDialog` straight to the store's connection.
    std::function<void()> sendDialog;
    // Starts the store hidden; the completion gets the started pid (-1 when no start was
    // needed or possible) and an error when the start failed.
    std::function<void(std::function<void(pid_t pid, const QANError& error)>)> startStoreHidden;
    // Runs the task one second later.
    std::function<void(std::function<void()>)> afterOneSecond;
    std::function<void()> quitEngineAndAllShortCutProcess;
};

class EngineExitDialog {
  public:
    explicit EngineExitDialog(EngineExitDialogHooks hooks) : hooks_(std::move(hooks)) {}

    void sendShowDialogMessageToStore();

  private:
    void storeStarted(pid_t pid, const QANError& error);

    EngineExitDialogHooks hooks_;
};

}  // namespace servalo::engine
