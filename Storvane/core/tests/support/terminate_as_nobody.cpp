// Drops to the user "nobody" and tries to end the process given by pid, as AppUtils does:
// exits 1 when it reports the process gone, 0 when not, 2 when it could not drop privileges.
// A separate program, since a forked copy of a threaded test may not run the logger.

#include <cstdlib>
#include <unistd.h>

#include "StorvaneCore/AppUtils.h"

int main(int argc, char** argv) {
    if (argc != 2) return 3;
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) return 2;
    const pid_t target = static_cast<pid_t>(std::atol(argv[1]));
    return AppUtils::forceTerminateProcessWithPid(target, 0.05, 0.1) ? 1 : 0;
}
