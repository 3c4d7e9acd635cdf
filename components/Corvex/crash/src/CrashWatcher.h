#pragma once
// The thread that lets a crash be announced with ordinary code. The signal handler may only
// make async-signal-safe calls, so it writes the signal number into a pipe and waits, for a
// bounded time, for this thread to run the announcement and answer through a second pipe.

#include <chrono>

namespace crell_internal {

using CrashAnnouncement = void (*)(int signalNumber);

// Starts the thread once per process; `announce` runs on it for each announced crash. False
// when the pipes or the thread cannot be made (crashes are then reported unannounced).
bool startCrashWatcher(CrashAnnouncement announce);
bool crashWatcherRunning();

// Async-signal-safe. Wakes the watcher and returns when it has announced the crash or `wait`
// has passed. Returns at once when no watcher runs in this process (a forked child inherits
// the pipes, never the thread) or when the crash is on the watcher thread itself.
void announceCrashAndWait(int signalNumber, std::chrono::milliseconds wait);

}  // namespace crell_internal
