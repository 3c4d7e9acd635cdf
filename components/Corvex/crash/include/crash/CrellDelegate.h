#pragma once
// The crash reporter's delegate, asked for text to attach while a crash is handled.
//
//   class Facade : public CrellDelegate {
//       std::string_view attachmentForException(const CrellException&) noexcept override {
//           return preRendered_.view();   // no allocation, no locks, no logging
//       }
//   };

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

    // Runs inside the crash signal handler, so it must be async-signal-safe. The answer must
    // stay readable until the handler returns; a non-empty answer is attached to the report.
    virtual std::string_view attachmentForException(const CrellException& exception) noexcept = 0;
};
