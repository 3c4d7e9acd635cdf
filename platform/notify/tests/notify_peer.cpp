// A second process for the distributed-notification tests. Each command writes what happens
// to standard output, one line at a time, and keeps its bus connection until standard input
// closes, so receivers can still check who sent a signal.
//
//   notify_peer listen STOP NAME...         prints "ready", then "name<TAB>userInfo" for every
//                                           notification of NAME... or STOP; after STOP posts
//                                           "STOP.ack" and prints "acked"
//   notify_peer post NAME USERINFO          prints "posted", "posted locally" (no bus) or
//                                           "refused: <why>"
//   notify_peer post-as UID NAME USERINFO   the same as user UID (needs root)
//   notify_peer local NAME USERINFO         observes NAME, posts it twice, prints what arrived
//                                           and "reaches-others: yes|no", then exits
//   notify_peer later NAME USERINFO         connects, prints "ready", then does what local does
//                                           once a line arrives on standard input

#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

#include "qan/dispatch/main_loop.h"
#include "qan/notify/distributed_notification_center.h"

namespace {

using qan::notify::DistributedNotification;
using qan::notify::DistributedNotificationCenter;

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void waitForStdinToClose() {
    char buffer[64];
    while (read(0, buffer, sizeof buffer) > 0) {
    }
}

int post(const std::string& name, const std::string& userInfo) {
    auto& center = DistributedNotificationCenter::defaultCenter();
    std::string error;
    if (center.post(name, userInfo, &error))
        say(center.reachesOtherProcesses() ? "posted" : "posted locally");
    else
        say("refused: " + error);
    waitForStdinToClose();
    return 0;
}

int listen(const std::string& stop, std::vector<std::string> names) {
    auto& center = DistributedNotificationCenter::defaultCenter();
    names.push_back(stop);
    std::vector<qan::notify::ObserverToken> tokens;
    bool stopped = false;
    for (const auto& name : names) {
        tokens.push_back(center.addObserver(name, [&](const DistributedNotification& n) {
            say(n.name + "\t" + n.userInfo);
            if (n.name == stop && !stopped) {
                stopped = true;
                qan::dispatch::mainLoop().stop();
            }
        }));
    }
    say("ready");
    qan::dispatch::mainLoop().run();
    std::string error;
    say(center.post(stop + ".ack", "", &error) ? "acked" : "refused: " + error);
    waitForStdinToClose();
    return 0;
}

int local(const std::string& name, const std::string& userInfo, bool later) {
    auto& center = DistributedNotificationCenter::defaultCenter();
    auto token = center.addObserver(
        name, [](const DistributedNotification& n) { say(n.name + "\t" + n.userInfo); });
    if (later) {
        say("ready");
        char c;
        while (read(0, &c, 1) == 1 && c != '\n') {
        }
    }
    for (int i = 0; i < 2; ++i) {
        std::string error;
        if (!center.post(name, userInfo, &error)) say("refused: " + error);
    }
    qan::dispatch::mainLoop().runUntilIdle();
    say(std::string("reaches-others: ") + (center.reachesOtherProcesses() ? "yes" : "no"));
    return 0;
}

bool becomeUser(uid_t uid) {
    return setgroups(0, nullptr) == 0 && setresgid(uid, uid, uid) == 0 &&
           setresuid(uid, uid, uid) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test that started us
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "listen")
        return listen(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    if (args.size() == 3 && args[0] == "post") return post(args[1], args[2]);
    if (args.size() == 4 && args[0] == "post-as") {
        if (!becomeUser(static_cast<uid_t>(std::stoul(args[1])))) {
            say("cannot become user " + args[1]);
            return 1;
        }
        return post(args[2], args[3]);
    }
    if (args.size() == 3 && (args[0] == "local" || args[0] == "later"))
        return local(args[1], args[2], args[0] == "later");
    std::fprintf(stderr, "usage: notify_peer listen|post|post-as|local|later ...\n");
    return 2;
}
