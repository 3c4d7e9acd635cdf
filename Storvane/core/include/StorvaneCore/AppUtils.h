#pragma once
// Chores about processes that many parts of the store share: restarting the store, the three
// quit flags, ending another process politely then forcibly, and the owner of a process.
//
//   AppUtils::setSkipPopupBlocking(true);               // an installer quits the store
//   bool gone = AppUtils::forceTerminateProcessWithPid(pid, 3.0, 2.0);
//   uid_t owner = AppUtils::ownerUIDOfProcess(pid);     // (uid_t)-1 when unknown
//
// A process is followed through a pidfd from the first look on, so a pid the kernel hands to
// a new process in the meantime is never signalled. A process that exists but may not be
// signalled (another user's) is not gone. The flags are atomic; any thread may call.

#include <functional>
#include <string>
#include <sys/types.h>

class AppUtils {
  public:
    // Restart: asks the background service to start the store again, sets isRestart and asks
    // the application to terminate on the main queue.
    static void restartApp();
    // What "terminate the application" does; the store program installs its own. Runs on the
    // main queue. Without one the main loop is stopped.
    static void setTerminateHandler(std::function<void()> handler);

    static bool isRestart();
    static bool skipPopupBlocking();
    static void setSkipPopupBlocking(bool skip);
    static bool terminateNow();
    static void setTerminateNow(bool now);
    // Puts the three flags back to false (fixtures reset what they change).
    static void resetFlags();

    // SIGTERM and up to `termTimeout` seconds, then SIGKILL and up to `killTimeout` seconds;
    // true when the process is gone. A polite time of 0 or less goes straight to SIGKILL.
    static bool forceTerminateProcessWithPid(pid_t pid, double termTimeout, double killTimeout);
    // The same for every running application with the bundle identifier; true when all are
    // gone (and when none runs).
    static bool forceTerminateProcessWithBundleID(const std::string& bundleId, double termTimeout,
                                                  double killTimeout);
    // The effective user id of the process, or (uid_t)-1.
    static uid_t ownerUIDOfProcess(pid_t pid);
};
