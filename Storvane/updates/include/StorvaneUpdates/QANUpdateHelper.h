#pragma once
// The update hub as the quit path and the update framework's delegates ask it.
//
//   auto& helper = QANUpdateHelper::sharedInstance();
//   if (helper.needQuitEngineToUpdate()) helper.handleQuitEngineToExit([](bool mayQuit) { ... });
//   helper.setRelaunchHandler([] { relaunchStore(); });
//
// This is the query part of the hub over the update flags of UpdateChecker; installing
// updates at exit comes with the updates subsystem. Any thread may call.

#include <functional>
#include <mutex>

class UpdateChecker;

class QANUpdateHelper {
  public:
    static QANUpdateHelper& sharedInstance();

    // An empty checker means the shared one.
    explicit QANUpdateHelper(UpdateChecker* checker = nullptr);

    // Something is pending and everything pending is downloaded and ready.
    bool canUpdateDirectly() const;
    // A pending update of the Android or the Windows engine needs that engine to quit.
    bool needQuitEngineToUpdate() const;
    // Calls back whether the store may quit now. Installing pending updates at exit is not
    // built yet: the store may always quit.
    void handleQuitEngineToExit(std::function<void(bool mayQuit)> callback);

    // Kept until replaced or cleared (an empty handler).
    std::function<void()> relaunchHandler() const;
    void setRelaunchHandler(std::function<void()> handler);

  private:
    UpdateChecker& checker_;
    mutable std::mutex mutex_;
    std::function<void()> relaunchHandler_;
};
