#include "QANSocketClient/PeerCheck.h"

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace piplet {

bool peerRunsAsCurrentUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == geteuid();
}

bool socketFileOwnedByCurrentUser(const std::string& path, int* reason) {
    struct stat st {};
    int why = 0;
    if (lstat(path.c_str(), &st) != 0) {
        why = errno;
    } else if (!S_ISSOCK(st.st_mode)) {
        why = ENOTSOCK;
    } else if (st.st_uid != geteuid()) {
        why = EPERM;
    }
    if (reason) *reason = why;
    return why == 0;
}

}  // namespace piplet
