#pragma once
// How the store quits. Every quit request goes through one entry, terminate(): the menu's
// quit commands, the close button with the quit setting, SIGTERM and SIGINT, the end of the
// desktop session and a restart for an update. The entry asks whether the store may go now,
// later (once a pending question has its answer) or not at all, and names the request's
// origin in the log.
//
//   StoreTermination termination({.willTerminate = [&] { window.closeForTermination(); }});
//   termination.installEntryPoints();       // signals, session end, AppUtils' terminate handler
//   termination.terminate("菜单 quitQAN");   // ends the event loop unless the answer is cancel
//
// Going: the launch flag is cleared ("appDidLaunchFlag" NO, "crashCountRecord" 0, so a normal
// end never counts as a crash), the application lifecycle posts its will-terminate
// notification, `willTerminate` runs and the Qt event loop is left with status 0. Only one
// request is worked on at a time: another arriving meanwhile (a second SIGTERM while the
// install prompt is up) is logged and dropped. Main thread only; signals are turned into
// event-loop work through a pipe.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

class QANMacTessel;
class QSessionManager;
class QSocketNotifier;

enum class TerminateReply { Now, Later, Cancel };

class StoreTermination : public QObject {
    Q_OBJECT
  public:
    // Frames of the call stack written to the origin log.
    static constexpr int kOriginStackDepth = 14;
    // The engine auto-terminator's trigger for the store's exit.
    static constexpr int kEngineTerminatorExitTrigger = 3;

    // Reasons handed to the settings, first match from the top.
    enum Reason : int64_t {
        kForeground = 0,
        kBackground = 1,
        kRestart = 2,
        kWithoutPrompts = 3,
        kSelfUninstall = 4,
    };

    // Every empty member takes the running program's.
    struct Environment {
        QANMacTessel* publicStore = nullptr;
        // What else ends with the application; runs once, after the flags are written.
        std::function<void()> willTerminate;
        // Leaves the event loop; QCoreApplication::exit by default.
        std::function<void(int status)> exitEventLoop;
    };

    StoreTermination();
    explicit StoreTermination(Environment environment, QObject* parent = nullptr);
    ~StoreTermination() override;

    // Routes SIGTERM, SIGINT, the desktop session's end and AppUtils' terminate handler (a
    // restart) to terminate(); a second call does nothing. The signal handlers stay for the
    // process; the routes end with this object.
    void installEntryPoints();

    // The entry. `origin` names the caller ("菜单 quitQAN", "signal SIGTERM(15)", ...).
    void terminate(const std::string& origin);
    // The answer to a request that was answered Later.
    void replyToApplicationShouldTerminate(bool shouldTerminate);
    bool isTerminating() const { return inProgress_; }
    bool hasTerminated() const { return terminated_; }

    TerminateReply applicationShouldTerminate(const std::string& origin);
    void notifyStoreWillTerminate();
    void prepareForExit();
    // The modal prompt "退出<app>"; true when the user confirmed.
    bool showRetentionAlertForExit();
    void applicationWillTerminate();
    static int64_t terminationReason();

  private:
    void logTerminateOrigin(const std::string& origin);
    void resolve(bool shouldTerminate);
    void finish();
    void onSignalReadable();
    void onSessionEnd(QSessionManager& manager);
    // The pipe the signal handlers write into, made once per process.
    static bool openSignalPipe();
    QANMacTessel& store();

    Environment env_;
    bool installed_ = false;
    bool inProgress_ = false;
    bool awaitingReply_ = false;
    bool terminated_ = false;
    std::optional<bool> earlyReply_;
    std::unique_ptr<QSocketNotifier> signalNotifier_;
};
