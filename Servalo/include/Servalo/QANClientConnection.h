#pragma once
// One accepted socket of the IPC server and what the service knows of its peer.
//
// The record lives in the message centre's connection table; the loop thread owns the
// buffers. processPID is the kernel's pid of the peer (SO_PEERCRED), never the one a
// message claims.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Servalo/FrameBuffer.h"

namespace servalo {

// A peer whose unsent bytes pass this is taken for one that stopped reading and is
// disconnected: a few of the largest frames fit, a stuck reader cannot grow the service.
inline constexpr std::size_t kMaxUnsentBytesPerConnection = 32u * 1024 * 1024;

struct QANClientConnection {
    std::string processType;  // the role of its `regist`; empty until then
    int32_t processPID = -1;  // from the kernel
    int32_t socketFd = -1;
    bool isAlive = true;
    bool isZombieRecovering = false;
    double registerTime = 0;  // seconds since 1970; 0 = not registered

    FrameBuffer buffer;
    std::string unsent;  // framed bytes waiting for the socket to take them
    std::size_t unsentOffset = 0;
    bool flushQueued = false;    // in the message centre's list for the end of the batch
    bool waitsWritable = false;  // the socket was full: EPOLLOUT is watched
    bool shutDown = false;       // shutdown(2) issued; the reader ends it

    bool isRegistered() const { return registerTime != 0; }
    std::size_t unsentBytes() const { return unsent.size() - unsentOffset; }
    std::string description() const;
};

}  // namespace servalo
