#pragma once
// The hub of the IPC: the server end of the per-user socket, the registration of every
// process under its role, and the routing of each frame by its `to`, through the per-target
// queues for the store and the engines.
//
//   servalo::IoLoop loop;
//   loop.start();
//   servalo::QANMessageCenter center(loop, {.socketPath = path,
//                                           .launchStoreInBackground = [] { startStore(); }});
//   if (center.openSocketServer() != ServerSocketOutcome::Listening) return;  // single instance
//   attachTheServicesThatTakeFrames(center);
//   center.startAccepting();   // serves on the loop's thread from here on
//
// All socket work, routing and queue hand-outs run on the loop thread. The public methods
// may be called from any thread: changes are posted to the loop, reads take the table's lock.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "Servalo/IoLoop.h"
#include "Servalo/QANClientConnection.h"
#include "Servalo/QANMsgQueue.h"
#include "Servalo/ServerSocket.h"

namespace servalo {

inline constexpr const char* PipletConnectionDidDisconnectNotification =
    "PipletConnectionDidDisconnectNotification";
inline constexpr const char* PipletEngineConnectionDidChangeNotification =
    "PipletEngineConnectionDidChangeNotification";

// What a caller off the loop thread may know of a connection.
struct ConnectionInfo {
    std::string processType;
    int32_t processPID = -1;
    int32_t socketFd = -1;
    double registerTime = 0;
};

class QANMessageCenter {
  public:
    using Message = nlohmann::json;

    struct Environment {
        std::string socketPath;
        // Starts the store hidden with "--runBackground"; does nothing when it runs, is being
        // started or is missing.
        std::function<void()> launchStoreInBackground;
        // The store registered from the kernel's pid (its launch, for the crash watch).
        std::function<void(pid_t pid)> storeRegistered;
        // Messages addressed to the service itself, `regist` included, with the connection they
        // came in on (after a `regist` has registered it).
        std::function<void(const Message& message, std::string_view bytes,
                           const ConnectionInfo& sender)>
            serviceMessageHandler;
        // Engine-bound routing beyond queueing: the open-app gate and asking the store to start
        // an absent engine. Unset: the message only waits in the engine's queue.
        std::function<void(const Message& message, const std::string& engineRole, bool connected,
                           bool ready)>
            engineMessageQueued;
        // Every engine-bound frame, in place of queueing it here: the open-app gate runs
        // before the message may wait in the engine's queue. Unset: the message is queued.
        // The hook takes the message and its bytes over.
        std::function<void(Message message, std::string bytes, const std::string& engineRole)>
            routeEngineMessage;
        // An engine registered: its start timer and process-exit watch begin here.
        std::function<void(const std::string& role, pid_t pid)> engineRegistered;
        // An engine life event passed through a broadcast ("engineIsQuitting",
        // "startEngineResult", "engineFailed", "engineProcessExit"; "engineIsReady" also makes
        // the engine's queue ready here). Returns the body to fan out; empty: `bytes` as they
        // came.
        std::function<std::string(const Message& message, const std::string& engineRole,
                                  std::string_view bytes)>
            engineLifeEvent;
        // A role's last connection ended (engine start timers, heartbeats, Wine clean-up).
        std::function<void(const std::string& role)> roleLeft;
        // The pid the `disconnect` broadcast of Wine's departure spares; read before roleLeft.
        std::function<int64_t()> wineDisconnectExcludePid;
        // A request to "wine" could not be written: its process is dead behind an open socket,
        // or the connection broke. Called on the loop thread with the request's body;
        // `shutDown` (callable from any thread, once is enough) ends the connection as a zombie,
        // so its departure pauses the Wine queue instead of clearing it.
        std::function<void(pid_t pid, int socketFd, std::string_view body,
                           const std::string& reason, const std::function<void()>& shutDown)>
            wineZombieConnection;
        // A newer "engine" or "wine" connection replaced an older one of the same role, whose
        // socket is being shut down; the role's links and timers start over.
        std::function<void(const std::string& role, pid_t oldPid, int newFd)> staleEngineReplaced;
        // Called instead of exiting with status 1 when accepting fails fatally.
        std::function<void()> fatalAcceptFailure;
        // Seconds since 1970, for registration times.
        std::function<double()> clock;
    };

    QANMessageCenter(IoLoop& loop, Environment environment);
    ~QANMessageCenter();
    QANMessageCenter(const QANMessageCenter&) = delete;
    QANMessageCenter& operator=(const QANMessageCenter&) = delete;

    // Probes for another service and opens the listening socket. Peers that connect wait in
    // the backlog until startAccepting(), so that no frame arrives before everything that
    // takes frames is in place.
    ServerSocketOutcome openSocketServer();
    // Starts accepting on the loop, which must be running; false (socket closed) when the
    // listening socket cannot be watched.
    bool startAccepting();
    // Both of the above, for a centre whose hooks are complete at construction.
    ServerSocketOutcome setupSocketServer();

    void forwardMessageTo(const std::string& role, std::string_view data);
    void forwardMessage(const Message& message);
    void handleToStoreEvent(const Message& message, std::string_view data);
    void handleToStoreEventWhenConnect(const Message& message, std::string_view data);
    void handleToEngineEvent(const Message& message, std::string_view data);
    void handleToWineEvent(const Message& message, std::string_view data);
    void handleBoastcastEvent(const Message& message, std::string_view data);
    // The role becomes ready to take its queued messages.
    void markRoleReady(const std::string& role);

    std::optional<ConnectionInfo> clientConnFromProcess(const std::string& role) const;
    bool isProcessRegister(const std::string& role) const;
    std::vector<std::string> getPackageList() const;
    std::size_t getPendingRequestCountForEngine(const std::string& role) const;
    std::size_t connectionCount() const;

    void killShortCutProcess();
    void forceKillProcess(const std::string& role);
    void quitEngineAndAllShortCutProcess();
    void sendConnectMsg(const std::string& role);
    void sendDisconnectMsg(const std::string& role, int64_t excludePid = 0);

    QANMsgQueue& storeMsgQueue() { return *storeQueue_; }
    QANMsgQueue& engineMsgQueue() { return *engineQueue_; }
    QANMsgQueue& wineMsgQueue() { return *wineQueue_; }
    QANMsgQueue& msgQueueForProcess(const std::string& role);

    static bool isShortCutType(const std::string& role);
    static bool isEngineTypeProcess(const std::string& role);
    static bool shouldLaunchStoreInBackgroundForAction(const std::string& action);

  private:
    using ConnectionPtr = std::shared_ptr<QANClientConnection>;

    // Socket side (loop thread).
    void acceptPending();
    void acceptNewConnection(int fd);
    void onConnectionEvent(int fd, uint32_t events);
    void readFrom(const ConnectionPtr& conn);
    void flush(const ConnectionPtr& conn);
    // Frames for one peer gathered during a batch of the loop go out in one write.
    void enqueueFrame(const ConnectionPtr& conn, std::string_view body);
    void flushGathered();
    void shutDown(const ConnectionPtr& conn, const char* why);
    // Writing to a Wine connection failed for `reason`: hands the requests among `frames`
    // (whole frames from their start) not fully written by `written` bytes to the zombie hook.
    // False when nothing went to the hook.
    bool recoverWineZombie(const ConnectionPtr& conn, std::string_view frames, std::size_t written,
                           const std::string& reason);
    // On the loop thread; `conn` is shut only while it is still the open socket of its number.
    void shutDownAsZombie(const ConnectionPtr& conn);
    void handleDisconnect(int fd);

    // Routing (loop thread).
    void processMessage(std::string_view body, const ConnectionPtr& conn);
    void registerSocket(const ConnectionPtr& conn, const Message& message);
    void cleanupStaleConnectionsForType(const std::string& role, int excludingFd);
    // `received`: the message as the bytes it came in as, when it is passed on unchanged.
    void handleToEngineTypeEvent(Message message, const std::string& role,
                                 std::string received = {});
    // A message a queue hands out: its bytes as they came, else the message written anew.
    void forwardQueued(const Message& message, std::string_view received);
    void handleRoleDisconnect(const QANClientConnection& gone);
    void deliverToStoreQueue(const Message& message);
    void answerFailedRequest(const QANMsgQueue& queue, const Message& message,
                             const QANError& error);
    void postDisconnectNotification(const std::string& role, bool last);
    void signalRole(const std::string& role, int signal, bool shortcutsOnly, const char* format);

    ConnectionPtr newestOf(const std::string& role) const;  // takes the lock
    ConnectionPtr lookup(int fd) const;                     // takes the lock

    IoLoop& loop_;
    Environment env_;
    int listenFd_ = -1;

    mutable std::mutex clientMapLock_;
    std::map<int, ConnectionPtr> clientMap_;  // the routing table
    // Every socket still open, also those already dropped from the table as stale, until its
    // reader ends (loop thread only).
    std::map<int, ConnectionPtr> open_;
    std::vector<ConnectionPtr> toFlush_;  // loop thread only

    std::unique_ptr<QANMsgQueue> engineQueue_;
    std::unique_ptr<QANMsgQueue> wineQueue_;
    std::unique_ptr<QANMsgQueue> storeQueue_;
    // Expires on the loop thread as the centre goes: callbacks handed out check it there.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace servalo
