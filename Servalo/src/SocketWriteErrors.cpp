#include "Servalo/SocketWriteErrors.h"

#include <cerrno>

namespace servalo {

bool isBrokenConnectionError(int error) {
    return error == EBADF || error == EPIPE || error == ECONNRESET || error == ENOTCONN;
}

}  // namespace servalo
