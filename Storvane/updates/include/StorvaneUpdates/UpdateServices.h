#pragma once
// The periodic services of the updates subsystem that the store's start-up starts and its IPC
// actions feed: self-uninstall, remote push, game bookings and the replacement of remote
// engine resources.
//
//   UninstallManager::sharedInstance().setup();
//   QANRemotePushManager::sharedManager().handlePushItemFromIPC(item);
//   QANRemoteEngineResourceBizLogic::sharedInstance().handleProcessDisconnected("engine");
//
// What each does comes with the updates subsystem; until then they log what they were given
// (a push item by its ids only) and answer neutral values. Any thread may call.

#include <atomic>
#include <string>

struct TaskMessageReponseItem;

class UninstallManager {
  public:
    static UninstallManager& sharedInstance();
    void setup();
    // YES while the store uninstalls itself.
    bool isUninstall() const { return false; }
};

class QANRemotePushManager {
  public:
    static QANRemotePushManager& sharedManager();
    void setup();
    void handlePushItemFromIPC(const TaskMessageReponseItem& item);
    int handledCount() const { return handled_.load(); }

  private:
    std::atomic<int> handled_{0};
};

class QANBookingManager {
  public:
    static QANBookingManager& sharedManager();
    void bootstrap();
    void bootstrapFromRemote();
};

class QANBookingAutoDownloader {
  public:
    static QANBookingAutoDownloader& sharedDownloader();
    void bootstrap();
};

class QANBookingLongConnectionAdapter {
  public:
    static QANBookingLongConnectionAdapter& sharedAdapter();
    void bootstrap();
};

class QANRemoteEngineResourceBizLogic {
  public:
    static QANRemoteEngineResourceBizLogic& sharedInstance();
    void handleProcessDisconnected(const std::string& processName);
};
