#include "CrashSignalHandler.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <unistd.h>

#include "CrashWatcher.h"
#include "crash/CrellDelegate.h"

namespace crell_internal {
namespace {

struct SignalText {
    int sig;
    const char* name;
    const char* reason;
};

constexpr SignalText kSignalTexts[] = {
    {SIGSEGV, "SIGSEGV", "Segmentation fault"},
    {SIGBUS, "SIGBUS", "Bus error"},
    {SIGILL, "SIGILL", "Illegal instruction"},
    {SIGFPE, "SIGFPE", "Floating-point exception"},
    {SIGABRT, "SIGABRT", "Aborted"},
    {SIGTRAP, "SIGTRAP", "Trace trap"},
};

constexpr size_t kSignalCount = sizeof(kSignalTexts) / sizeof(kSignalTexts[0]);
constexpr size_t kTagCapacity = 256;
constexpr int kMaxFrames = 128;

char gPendingPath[PATH_MAX];
char gWritingPath[PATH_MAX];
std::atomic<CrellDelegate*> gDelegate{nullptr};
std::atomic<bool> gInstalled{false};
std::atomic<bool> gHandling{false};
struct sigaction gPrevious[kSignalCount];

// Two tag buffers: writers fill the one not published, then publish it, so the handler never
// reads a half-written tag.
char gTags[2][kTagCapacity];
std::atomic<int> gPublishedTag{0};
std::mutex gTagWriters;

std::mutex gInstallMutex;
char* gAltStack = nullptr;

SignalText signalText(int sig) {
    for (const SignalText& text : kSignalTexts) {
        if (text.sig == sig) {
            return text;
        }
    }
    return {sig, "SIGNAL", "Crash signal"};
}

void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n <= 0) {
            return;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void writeText(int fd, const char* text) { writeAll(fd, text, std::strlen(text)); }

void writeNumber(int fd, long long value) {
    char digits[24];
    size_t n = 0;
    bool negative = value < 0;
    unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value)
                                    : static_cast<unsigned long long>(value);
    do {
        digits[sizeof(digits) - 1 - n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (negative) {
        digits[sizeof(digits) - 1 - n++] = '-';
    }
    writeAll(fd, digits + sizeof(digits) - n, n);
}

CrellException signalException(int sig) {
    const SignalText text = signalText(sig);
    CrellException exception;
    exception.name = text.name;
    exception.reason = text.reason;
    return exception;
}

// Runs on the watcher thread, not in the handler.
void announceToDelegate(int sig) {
    if (CrellDelegate* delegate = gDelegate.load()) {
        delegate->crashWillBeReported(signalException(sig));
    }
}

void writeReport(int sig) {
    int fd = ::open(gWritingPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const CrellException exception = signalException(sig);
    std::string_view attachment;
    if (CrellDelegate* delegate = gDelegate.load()) {
        attachment = delegate->attachmentForException(exception);
    }
    writeText(fd, "time=");
    writeNumber(fd, now.tv_sec);
    writeText(fd, "\nsignal=");
    writeNumber(fd, sig);
    writeText(fd, "\nname=");
    writeText(fd, exception.name);
    writeText(fd, "\nreason=");
    writeText(fd, exception.reason);
    writeText(fd, "\nclientTag=");
    writeText(fd, gTags[gPublishedTag.load()]);
    writeText(fd, "\nattachment=");
    writeNumber(fd, static_cast<long long>(attachment.size()));
    writeText(fd, "\n");
    writeAll(fd, attachment.data(), attachment.size());
    writeText(fd, "\nstack\n");
    void* frames[kMaxFrames];
    int count = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, count, fd);
    ::fsync(fd);
    ::close(fd);
    // The report appears whole or not at all.
    ::rename(gWritingPath, gPendingPath);
}

void handleCrash(int sig, siginfo_t*, void*) {
    if (!gHandling.exchange(true)) {
        // The announcement comes first: its observers may record the crash themselves.
        announceCrashAndWait(sig, CrellDelegate::kCrashAnnouncementWait);
        writeReport(sig);
    }
    // Die of the same signal, as the program would have without us.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

bool copyPath(char* target, const std::string& path) {
    if (path.size() >= PATH_MAX) {
        return false;
    }
    std::memcpy(target, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

bool installCrashHandlers(const std::string& pendingPath, CrellDelegate* delegate) {
    std::lock_guard lock(gInstallMutex);
    if (gInstalled) {
        return true;
    }
    if (!copyPath(gPendingPath, pendingPath) || !copyPath(gWritingPath, pendingPath + ".part")) {
        return false;
    }
    gDelegate = delegate;
    startCrashWatcher(announceToDelegate);
    // The first backtrace() loads its unwinder; doing it now keeps that out of the handler.
    void* frame[1];
    ::backtrace(frame, 1);
    // An overflowed stack still leaves the handler room on the installing thread.
    if (gAltStack == nullptr) {
        gAltStack = new char[SIGSTKSZ * 4];
        stack_t stack{};
        stack.ss_sp = gAltStack;
        stack.ss_size = SIGSTKSZ * 4;
        ::sigaltstack(&stack, nullptr);
    }
    struct sigaction action {};
    action.sa_sigaction = handleCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kSignalCount; ++i) {
        ::sigaction(kSignalTexts[i].sig, &action, &gPrevious[i]);
    }
    gInstalled = true;
    return true;
}

void uninstallCrashHandlers() {
    std::lock_guard lock(gInstallMutex);
    if (!gInstalled) {
        return;
    }
    for (size_t i = 0; i < kSignalCount; ++i) {
        ::sigaction(kSignalTexts[i].sig, &gPrevious[i], nullptr);
    }
    gInstalled = false;
}

void setHandlerClientTag(const std::string& clientTag) {
    std::lock_guard lock(gTagWriters);
    const int next = 1 - gPublishedTag.load();
    const size_t size = std::min(clientTag.size(), kTagCapacity - 1);
    for (size_t i = 0; i < size; ++i) {
        const char c = clientTag[i];
        gTags[next][i] = (c == '\n' || c == '\r') ? ' ' : c;
    }
    gTags[next][size] = '\0';
    gPublishedTag = next;
}

}  // namespace crell_internal
