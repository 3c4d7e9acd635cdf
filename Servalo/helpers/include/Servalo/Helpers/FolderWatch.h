#pragma once
// Reports the entries that appear, vanish or change directly inside a few folders, through
// inotify, on a thread of its own; each changed path is handed to the given queue.
//
//   servalo::helpers::FolderWatch watch({apps, shortcuts}, qan::dispatch::mainQueue(),
//                                       [&](const FolderWatch::Event& e) { judge(e.path); });
//   if (!watch.start()) return;   // no watch, nothing else changes
//
// Only direct entries are reported: a change inside a bundle names a path inside it, which
// the judges ignore anyway. A folder missing at start, or removed later, is watched once it
// exists again and another watched folder reports a change. The destructor stops and joins
// the thread; the queue must outlive the watch.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "qan/dispatch/queue.h"

namespace servalo::helpers {

class FolderWatch {
  public:
    struct Event {
        std::string path;
        std::size_t index = 0;  // position within its batch
        uint32_t flags = 0;     // the inotify masks seen for the path in the batch
        uint64_t eventId = 0;   // counts up over the watch's life
    };
    using Callback = std::function<void(const Event&)>;

    // Changes that come within `latency` of a batch's first one are reported with it, each
    // path once.
    FolderWatch(std::vector<std::filesystem::path> folders, qan::dispatch::Queue& queue,
                Callback callback, std::chrono::milliseconds latency = std::chrono::seconds(1));
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // False when no folder could be watched.
    bool start();
    void stop();

  private:
    void run();
    // False when the watch is stopping (or polling failed) or nothing came within the time.
    bool waitReadable(int timeoutMs);
    void readInto(std::vector<Event>& batch);
    void addMissingWatches(bool logFailures);

    std::vector<std::filesystem::path> folders_;
    qan::dispatch::Queue& queue_;
    Callback callback_;
    std::chrono::milliseconds latency_;
    bool stopping_ = false;  // the watch thread's own
    int inotifyFd_ = -1;
    int wakeFd_ = -1;
    std::map<int, std::filesystem::path> watched_;  // watch descriptor -> folder
    std::thread thread_;
};

}  // namespace servalo::helpers
