#include "KestromDialogs/QANAlertRunException.h"

#include <string_view>

bool QANIsStaleRemoteViewOrderingException(const QANAlertRunException& exception) {
    if (exception.name != kQANInternalInconsistencyException) {
        return false;
    }
    const std::string reason = exception.reason.value_or("");
    if (reason.find("NSRemoteView") != std::string::npos ||
        reason.find("notified of") != std::string::npos) {
        return true;
    }
    std::string stack;
    for (const std::string& symbol : exception.callStackSymbols) {
        if (!stack.empty()) {
            stack += '\n';
        }
        stack += symbol;
    }
    return stack.find("containingWindowWillOrderOnScreen") != std::string::npos;
}
