#pragma once
// How a failed write to a peer's socket is read.
//
//   if (isBrokenConnectionError(errno)) recoverTheDeadPeer();

namespace servalo {

// The errors by which a write finds the connection itself broken: the peer closed it or is gone
// (EBADF, EPIPE, ECONNRESET, ENOTCONN). Anything else is a failure of this attempt only.
bool isBrokenConnectionError(int error);

}  // namespace servalo
