#pragma once
// The crash signal handler and the fixed storage it reads. Everything the handler touches is
// prepared ahead of time: the paths, the delegate and the client tag sit in static buffers, so
// the handler itself only formats into a stack buffer and calls write, poll, rename and raise.
// The delegate's announcement runs on the crash watcher's thread (CrashWatcher.h) before the
// report is written.

#include <string>

class CrellDelegate;

namespace crell_internal {

// False when a path does not fit the handler's buffers; nothing is installed then.
bool installCrashHandlers(const std::string& pendingPath, CrellDelegate* delegate);
void uninstallCrashHandlers();
// Long tags are cut; line breaks become spaces so the report stays line-based.
void setHandlerClientTag(const std::string& clientTag);

}  // namespace crell_internal
