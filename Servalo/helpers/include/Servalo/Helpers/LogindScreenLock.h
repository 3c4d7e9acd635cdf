#pragma once
// The screen locking and unlocking as logind reports it on the system bus, for this user's
// sessions only.
//
//   auto logind = servalo::helpers::LogindScreenLock::open(qan::dispatch::mainQueue());
//   if (logind) token = logind->observe(LogindScreenLock::Event::Locked, [] { ... });
//   else        token = distributed.addObserver("com.apple.screenIsLocked", ...);
//
// open() gives nothing when there is no system bus or logind is not on it. Callbacks run on
// the given queue, which must outlive the source; the destructor stops and joins the bus
// thread.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "Servalo/Helpers/Subscription.h"
#include "qan/dispatch/queue.h"

namespace servalo::helpers {

class LogindScreenLock {
  public:
    enum class Event { Locked, Unlocked };

    static std::unique_ptr<LogindScreenLock> open(qan::dispatch::Queue& queue);
    ~LogindScreenLock();
    LogindScreenLock(const LogindScreenLock&) = delete;
    LogindScreenLock& operator=(const LogindScreenLock&) = delete;

    // The callback runs for each event of the kind while the handle lives.
    Subscription observe(Event event, std::function<void()> callback);

    // A session signal ("Lock", "Unlock", others ignored) on the session object `path`; runs
    // on the bus thread.
    void handleSignal(const char* member, const char* path);

  private:
    struct Observers;
    struct Bus;  // the system-bus connection and its signal match

    LogindScreenLock(std::unique_ptr<Bus> bus, qan::dispatch::Queue& queue);
    bool isOwnSession(const char* sessionPath);
    void run();

    std::unique_ptr<Bus> bus_;
    qan::dispatch::Queue& queue_;
    int wakeFd_ = -1;
    std::shared_ptr<Observers> observers_;
    std::thread thread_;
};

}  // namespace servalo::helpers
