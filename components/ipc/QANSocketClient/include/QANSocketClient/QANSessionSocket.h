#pragma once
// A non-blocking Unix-domain connection driven by one pump thread. A server is used only after
// the peer check approved the connected descriptor; outgoing frames are bounded in number and
// bytes and each must be written within 3 s; the connection reconnects by itself up to 10
// times, one second apart.
//
//   QANSessionSocket session(path, piplet::peerRunsAsCurrentUser,
//                            [](const std::string& payload) { ... },      // pump thread
//                            [](int state, int code) { ... });            // pump thread
//   int reason = 0;
//   if (!session.connect(reason)) report(reason);    // errno value, e.g. EPERM, ETIMEDOUT,
//                                                    // EAGAIN (the server's backlog is full)
//   session.send(payload);                           // false instead of blocking
//   session.disconnect();                            // final
//
// Status states: 0 the connection ended (code: reason), 1 reconnected, 2 gave up (code: last
// reason). After state 2 connect() refuses with ENOTCONN; make a new session socket.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "QANSocketClient/PeerCheck.h"

bool ConfigureFD(int fd);

class QANSessionSocket {
  public:
    using FrameCallback = std::function<void(const std::string& payload)>;
    using StatusCallback = std::function<void(int state, int code)>;

    static constexpr std::size_t kMaxQueuedFrames = 16;
    static constexpr std::size_t kMaxQueuedBytes = 2u * 1024 * 1024;
    static constexpr std::chrono::seconds kWriteDeadline{3};
    static constexpr std::chrono::seconds kReceiveDeadline{5};
    static constexpr std::chrono::milliseconds kConnectTimeout{1000};
    static constexpr int kReconnectAttempts = 10;
    static constexpr std::chrono::milliseconds kPollInterval{100};

    enum Status : int { Ended = 0, Reconnected = 1, GaveUp = 2 };

    struct Frame {
        std::string bytes;
        std::size_t sent = 0;
        std::chrono::steady_clock::time_point deadline;
    };

    QANSessionSocket(std::string path, PeerCheck peerCheck, FrameCallback frameCallback,
                     StatusCallback statusCallback);
    ~QANSessionSocket();
    QANSessionSocket(const QANSessionSocket&) = delete;
    QANSessionSocket& operator=(const QANSessionSocket&) = delete;

    bool connect(int& reason);
    bool send(const std::string& payload);
    void clear();
    void disconnect();
    void wake();
    bool isConnected() const { return connected_.load(); }

    int openPeer(int& reason);
    int pump(int fd);
    void run();

  private:
    void dropPeerAndQueue();

    std::string path_;
    PeerCheck peerCheck_;
    FrameCallback frameCallback_;
    StatusCallback statusCallback_;

    std::mutex mutex_;
    std::condition_variable condition_;
    std::thread pumpThread_;
    std::atomic<bool> connected_{false};
    bool stopping_ = false;
    int peer_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::deque<Frame> queue_;
    std::size_t pendingBytes_ = 0;
};
