#pragma once
// The listening end of the per-user IPC socket, and the single-instance probe made with it.
//
//   auto opened = servalo::openServerSocket(path);
//   if (opened.outcome == ServerSocketOutcome::AlreadyRunning) return 0;   // another service
//   if (opened.outcome == ServerSocketOutcome::Failed) return 1;
//   serve(opened.fd);                                  // non-blocking, mode 0600
//
// A file already at the path is removed only when it is a socket owned by this user that
// nobody answers on; anything else there (another user's socket, a plain file, a link) makes
// the set-up fail rather than be deleted.

#include <string>
#include <sys/types.h>

namespace servalo {

enum class ServerSocketOutcome { Listening, AlreadyRunning, Failed };

struct ServerSocket {
    ServerSocketOutcome outcome = ServerSocketOutcome::Failed;
    int fd = -1;
};

inline constexpr int kListenBacklog = 6;

ServerSocket openServerSocket(const std::string& path);

// The kernel's record of an accepted peer.
struct PeerCredentials {
    bool known = false;
    pid_t pid = -1;
    uid_t uid = 0;
};
PeerCredentials peerCredentials(int fd);

}  // namespace servalo
