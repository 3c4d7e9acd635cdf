// Compiled into every program that links qan_ui: as soon as the program creates its
// QCoreApplication, the main queue posts into its event loop.

#include <QCoreApplication>

#include "qan/ui/main_queue.h"

namespace {

void bindOnStart() { qan::ui::bindMainQueueToQt(); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(bindOnStart)
