#include "Servalo/Helpers/FolderWatch.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "Servalo/ServaloLog.h"

namespace servalo::helpers {

namespace {
constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                           IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
}

FolderWatch::FolderWatch(std::vector<std::filesystem::path> folders, qan::dispatch::Queue& queue,
                         Callback callback, std::chrono::milliseconds latency)
    : folders_(std::move(folders)),
      queue_(queue),
      callback_(std::move(callback)),
      latency_(latency) {}

FolderWatch::~FolderWatch() { stop(); }

bool FolderWatch::start() {
    if (inotifyFd_ >= 0 || !callback_) return false;
    inotifyFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (inotifyFd_ < 0 || wakeFd_ < 0) {
        SERVALO_LOG(LogLevel::Error, "[FSEvent] inotify 不可用: %s", std::strerror(errno));
        stop();
        return false;
    }
    addMissingWatches(true);
    if (watched_.empty()) {
        stop();
        return false;
    }
    thread_ = std::thread([this] { run(); });
    return true;
}

void FolderWatch::addMissingWatches(bool logFailures) {
    for (const auto& folder : folders_) {
        bool watched = false;
        for (const auto& [wd, path] : watched_) watched = watched || path == folder;
        if (watched) continue;
        const int wd = ::inotify_add_watch(inotifyFd_, folder.c_str(), kMask);
        if (wd >= 0)
            watched_[wd] = folder;
        else if (logFailures)
            SERVALO_LOG(LogLevel::Warn, "[FSEvent] 无法监听 %s: %s", folder.c_str(),
                        std::strerror(errno));
    }
}

void FolderWatch::stop() {
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
    }
    if (thread_.joinable()) thread_.join();
    if (inotifyFd_ >= 0) ::close(inotifyFd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    inotifyFd_ = wakeFd_ = -1;
    watched_.clear();
    stopping_ = false;
}

bool FolderWatch::waitReadable(int timeoutMs) {
    for (;;) {
        pollfd fds[2] = {{inotifyFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int r = ::poll(fds, 2, timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 || fds[1].revents != 0) {
            stopping_ = true;
            return false;
        }
        return r > 0;
    }
}

void FolderWatch::readInto(std::vector<Event>& batch) {
    alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
    const ssize_t n = ::read(inotifyFd_, buffer, sizeof buffer);
    for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        const auto folder = watched_.find(e->wd);
        if (folder == watched_.end()) continue;
        if (e->mask & IN_IGNORED) {  // the folder itself went away
            watched_.erase(folder);
            continue;
        }
        const std::string path =
            e->len > 0 ? (folder->second / e->name).string() : folder->second.string();
        // Like a coalescing event stream, a batch names each path once, with the flags seen:
        // only whether the path exists when it is judged counts.
        bool merged = false;
        for (auto& earlier : batch)
            if (earlier.path == path) {
                earlier.flags |= e->mask;
                merged = true;
            }
        if (!merged) batch.push_back({path, batch.size(), e->mask, 0});
    }
}

void FolderWatch::run() {
    uint64_t nextId = 1;
    while (!stopping_) {
        if (!waitReadable(-1)) continue;
        std::vector<Event> batch;
        readInto(batch);
        // Changes within the latency after the first one join its batch.
        const auto deadline = std::chrono::steady_clock::now() + latency_;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !waitReadable(static_cast<int>(left.count()))) break;
            readInto(batch);
        }
        if (stopping_) return;
        for (auto& event : batch) {
            event.eventId = nextId++;
            queue_.async([callback = callback_, event] { callback(event); });
        }
        // A folder made (again) after the start is watched from its first sighting on.
        addMissingWatches(false);
    }
}

}  // namespace servalo::helpers
