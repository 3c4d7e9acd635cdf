#pragma once
// The transport under every IPC connection: one client per Unix socket path, moving opaque
// payload strings in frames (frame_format.h).
//
//   QANSocketClient client(path);
//   client.setMessageCallback([](const std::string& payload) { ... });   // receive thread
//   client.setMonitorCallback([](QANSocketClient::MonitorEvent e, int code,
//                                const std::string& message) { ... });
//   IPCError error;
//   if (!client.connectToServer(&error)) report(error.code, error.message);
//   client.sendMessage(json);                       // written now, or queued behind others
//   client.disconnect();                            // final
//
// Plain mode runs a receive, a send and, after a loss, a reconnect thread. It talks only to a
// server whose socket file and kernel credentials name this user. Besides payloads the message
// callback gets two words of the client's own: "registerToServer" after a reconnection and
// "restartService" on each failed attempt from the tenth on. Neither callback may call the
// setters or reportMonitorEvent (the callback lock is not recursive).
//
// useSessionBoundDelivery() before connecting hands all transport work to a QANSessionSocket.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "QANSocketClient/IPCError.h"
#include "QANSocketClient/PeerCheck.h"

class QANSessionSocket;

class QANSocketClient {
  public:
    enum class MonitorEvent : int {
        ConnectStart = 0,
        ConnectSuccess = 1,
        ConnectFailed = 2,
        ReconnectStart = 3,
        ReconnectSuccess = 4,
        ReconnectFailed = 5,
    };

    using MessageCallback = std::function<void(const std::string& payload)>;
    using MonitorCallback =
        std::function<void(MonitorEvent event, int code, const std::string& message)>;

    static constexpr const char* kRegisterToServer = "registerToServer";
    static constexpr const char* kRestartService = "restartService";

    explicit QANSocketClient(std::string path);
    ~QANSocketClient();
    QANSocketClient(const QANSocketClient&) = delete;
    QANSocketClient& operator=(const QANSocketClient&) = delete;

    // error may be null.
    bool connectToServer(IPCError* error);
    // False when not connected (the payload stays queued for the next connection, plain mode)
    // or when writing it failed, which ends the connection.
    bool sendMessage(const std::string& payload);
    void setMessageCallback(MessageCallback callback);
    void setMonitorCallback(MonitorCallback callback);
    void reportMonitorEvent(MonitorEvent event, int code, const std::string& message);
    bool isConnected() const;
    void clear();
    void disconnect();
    void useSessionBoundDelivery(PeerCheck peerCheck);

    int maxReconnectAttempts = 10;

  private:
    bool connectPlain(IPCError* error);
    void receiveThreadFunc();
    void reconnectThreadFunc();
    void sendThreadFunc();
    // Writes the rest of `frame` from byte `done`; a failure ends the connection.
    bool writeFrame(int fd, const std::string& frame, std::size_t done);
    bool writeFromCaller(const std::string& payload);
    bool readPayload(uint32_t length, std::string* payload);
    void recordError(int code, const std::string& message);
    IPCError takeLastError();
    void clearQueue();
    void closeSocket();
    void stopSendThread();
    void startSendThread();
    void deliverControlWord(const char* word);
    void deliverControlWordInBackground(const char* word);
    MessageCallback copyMessageCallback();

    std::unique_ptr<QANSessionSocket> session_;
    std::atomic<int> fd_{-1};
    std::string path_;

    std::atomic<bool> released_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> connected_{false};
    std::atomic<bool> reconnecting_{false};
    std::atomic<int> reconnectAttempts_{0};

    mutable std::mutex errorMutex_;
    IPCError lastError_;

    // Serialises connect/disconnect and the handling of the thread handles.
    std::mutex lifecycleMutex_;
    std::thread receiveThread_;
    std::thread reconnectThread_;
    std::thread sendThread_;
    std::thread backgroundThread_;

    std::mutex queueMutex_;
    std::condition_variable queueCondition_;
    std::deque<std::string> queue_;
    std::atomic<bool> sending_{false};
    bool writerBusy_ = false;  // a frame is being written; guarded by queueMutex_

    std::mutex callbackMutex_;
    MessageCallback messageCallback_;
    MonitorCallback monitorCallback_;

    std::mutex reconnectMutex_;
    std::condition_variable reconnectCondition_;
};
