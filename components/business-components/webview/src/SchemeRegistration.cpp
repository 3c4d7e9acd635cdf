// The web engine accepts custom schemes only before the QApplication exists, so every program
// that links the web view library registers "qanlocal" while it loads.

#include "KestromWebView/QANLocalFileSchemeHandler.h"

namespace {

const bool kRegistered = [] {
    QANLocalFileSchemeHandler::registerScheme();
    return true;
}();

}  // namespace
