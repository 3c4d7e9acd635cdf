#pragma once
// Deciding whether the server at the other end of a connected Unix socket may be talked to.
//
//   client.useSessionBoundDelivery(piplet::peerRunsAsCurrentUser);

#include <functional>
#include <string>

// Takes the connected descriptor; true accepts the server.
using PeerCheck = std::function<bool(int fd)>;

namespace piplet {

// The kernel's record of the peer (SO_PEERCRED) names this process's effective user.
bool peerRunsAsCurrentUser(int fd);
// The socket file at `path` is a socket owned by this process's effective user; errno-style
// reason in `reason` (EPERM when owned by another user) when not.
bool socketFileOwnedByCurrentUser(const std::string& path, int* reason);

}  // namespace piplet
