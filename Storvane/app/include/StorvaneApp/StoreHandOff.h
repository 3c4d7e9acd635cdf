#pragma once
// One running store per bundle: the first start of a bundle claims a per-user socket named
// after the bundle's path; a later start of the same bundle hands its URLs (or, with none, a
// reopen) to the running store over that socket and ends.
//
//   StoreHandOff::Claim claim = StoreHandOff::claimOrHandOff(bundle, request);
//   if (claim.handedOff) return 0;                 // the running store took it
//   claim.server->start([&](const StoreHandOff::Message& m, StoreHandOff::Reply reply) {
//       mainQueue.async([=] { open(m.urls); reply(m.urls.size()); });
//   });
//
// The socket "<tmp>/qanStore.<uid>.<hash of the bundle path>.socket" has mode 0600; both ends
// check that the peer runs as the same user (SO_PEERCRED); a frame is a 4-byte big-endian
// length and a JSON object of at most 64 KiB, and at most 64 URLs of at most 8 KiB each are
// taken (a start leaves out what does not fit). A start that finds a socket nobody answers removes
// it and claims the bundle. Claims of the same bundle are serialised by a lock file beside the
// socket.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "StorvaneApp/LaunchRequest.h"

class StoreHandOff {
  public:
    static constexpr std::size_t kMaxFrameBytes = 64 * 1024;
    static constexpr std::size_t kMaxURLs = 64;
    static constexpr std::size_t kMaxURLBytes = 8 * 1024;
    static constexpr std::chrono::milliseconds kIoTimeout{2000};
    static constexpr std::chrono::milliseconds kReplyTimeout{10000};

    struct Message {
        enum Kind { Open, Reopen };
        Kind kind = Reopen;
        std::vector<std::string> urls;
    };

    // Answers the sender how many URLs were handled.
    using Reply = std::function<void(std::size_t handled)>;
    using Handler = std::function<void(const Message& message, Reply reply)>;

    class Server {
      public:
        explicit Server(int listeningFd, std::filesystem::path socketPath);
        ~Server();
        Server(const Server&) = delete;
        Server& operator=(const Server&) = delete;

        // Accepts on a thread of its own; each message goes to `handler`, which must call the
        // reply once (from any thread).
        void start(Handler handler);
        void stop();
        const std::filesystem::path& socketPath() const { return path_; }

      private:
        void acceptLoop();

        int fd_;
        int wakeRead_ = -1;
        int wakeWrite_ = -1;
        std::filesystem::path path_;
        Handler handler_;
        std::atomic<bool> stopping_{false};
        std::thread thread_;
    };

    struct Claim {
        bool handedOff = false;          // the running store took the request
        std::size_t handled = 0;         // what it answered
        std::unique_ptr<Server> server;  // set when this process claimed the bundle
        std::string error;               // neither: why (the start goes on without hand-off)
    };

    static std::filesystem::path socketPathFor(const std::filesystem::path& bundle);
    static Message messageFor(const LaunchRequest& request);
    static Claim claimOrHandOff(const std::filesystem::path& bundle, const LaunchRequest& request);

    // The frame codec, shared by both ends.
    static std::optional<std::string> encode(const Message& message);
    static std::optional<Message> decode(const std::string& payload);
};
