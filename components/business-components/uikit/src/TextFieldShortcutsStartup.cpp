// Every program that links the library gets the text fields' editing keys as soon as its
// QApplication exists, without asking for them.

#include <QCoreApplication>

#include "KestromUIKit/QANTextFieldShortcuts.h"

namespace {

void installTextFieldShortcuts() { QANTextFieldShortcuts::install(); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installTextFieldShortcuts)
