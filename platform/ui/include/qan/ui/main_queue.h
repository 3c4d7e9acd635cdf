#pragma once
// Binds the process's main queue (qan::dispatch::mainQueue()) to the Qt event loop, so tasks
// posted to it from any thread run on the GUI thread between Qt events.
//
//   QApplication app(argc, argv);            // binds by itself in programs that link qan_ui
//   qan::dispatch::after(1s, qan::dispatch::mainQueue(), [] { ... });   // runs in app.exec()

namespace qan::ui {

// Needs a QCoreApplication; call on its thread. Returns false without one. Binding again is
// harmless. When the application is destroyed the main queue returns to its own loop.
bool bindMainQueueToQt();
// Returns the main queue to its own loop.
void unbindMainQueueFromQt();

}  // namespace qan::ui
