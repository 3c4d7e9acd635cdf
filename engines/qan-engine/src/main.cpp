// qan-engine: the stand-in for the Android engine (--role engine) and the Windows engine
// (--role wine), which lie outside the product but speak its IPC. Flags: engine_options.h.
//
// Exit status: 0 after a "quitEngine" event or SIGTERM/SIGINT; 1 when the service cannot be
// reached; 2 for a bad command line.

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

#include "QANMacLog/QANMacLog.h"
#include "qan_engine/engine_options.h"
#include "qan_engine/engine_session.h"

int main(int argc, char** argv) {
    const qan_engine::ParsedOptions parsed =
        qan_engine::parseEngineOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::fprintf(stderr, "qan-engine: %s\n", parsed.error.c_str());
        return 2;
    }
    const qan_engine::EngineOptions& options = *parsed.options;

    // Blocked before any thread starts, so only the waiting thread below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    QANMacLog::setupIsRelease(
        true, "qan-engine-" + std::string(qan_engine::roleName(options.role)), "com.velmora.qanmac",
        options.quietLog ? QANMacLogLevelWarn : QANMacLogLevelInfo, options.logToStderr);

    qan_engine::EngineSession session(options);
    std::thread signalWaiter([&session, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        session.requestQuit();
    });
    signalWaiter.detach();  // may still wait when the engine quits by itself

    std::string error;
    if (!session.start(error)) {
        std::fprintf(stderr, "qan-engine: %s\n", error.c_str());
        session.stop();
        QANMacLog::flushAllLogs();
        return 1;
    }
    session.waitForQuit();
    session.stop();
    QANMacLog::flushAllLogs();
    return 0;
}
