#pragma once
// The crash reporter's delegate: told that a crash is being handled, and asked for text to
// attach to its report.
//
//   class Facade : public CrellDelegate {
//       void crashWillBeReported(const CrellException&) noexcept override {
//           center.post("AppWillCrash");      // ordinary code, on the reporter's own thread
//       }
//       std::string_view attachmentForException(const CrellException&) noexcept override {
//           return preRendered_.view();   // no allocation, no locks, no logging
//       }
//   };

#include <chrono>
#include <string_view>

// A crash as the handler sees it. Every text is static or owned by the handler; the stacks
// are empty when the crash is a signal (the report records the frames itself).
struct CrellException {
    const char* name = "";
    const char* reason = "";
    const char* callStack = "";
    const char* allCallStack = "";
};

class CrellDelegate {
  public:
    virtual ~CrellDelegate() = default;

    // How long the crashing thread waits for crashWillBeReported() before it writes the report
    // and lets the program die.
    static constexpr std::chrono::milliseconds kCrashAnnouncementWait{2000};

    // Runs before the report is written, on a thread the crash reporter keeps for this, while
    // the crashing thread waits (at most kCrashAnnouncementWait). Ordinary code may run here;
    // anything that needs the crashing thread (a lock it holds) just runs out the wait.
    virtual void crashWillBeReported(const CrellException&) noexcept {}

    // Runs inside the crash signal handler, so it must be async-signal-safe. The answer must
    // stay readable until the handler returns; a non-empty answer is attached to the report.
    virtual std::string_view attachmentForException(const CrellException& exception) noexcept = 0;
};
