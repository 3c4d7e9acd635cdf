#include "KestromDialogs/QANAlertRunException.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* what;
    std::string name;
    std::optional<std::string> reason;
    std::vector<std::string> stack;
    bool stale;
};

const std::string kInconsistency = kQANInternalInconsistencyException;

const Case kCases[] = {
    {"reason names the remote view", kInconsistency, "NSRemoteView is gone", {}, true},
    {"reason says notified of", kInconsistency, "window was notified of a change", {}, true},
    {"only the stack names the ordering",
     kInconsistency,
     "something else",
     {"0 AppKit", "1 -[NSView containingWindowWillOrderOnScreen]", "2 main"},
     true},
    {"stack phrase split across frames does not count",
     kInconsistency,
     std::nullopt,
     {"containingWindowWill", "OrderOnScreen"},
     false},
    {"absent reason and plain stack", kInconsistency, std::nullopt, {"0 main"}, false},
    {"another name with a matching reason", "NSRangeException", "NSRemoteView", {}, false},
    {"another name with a matching stack",
     "NSGenericException",
     std::nullopt,
     {"containingWindowWillOrderOnScreen"},
     false},
};

}  // namespace

TEST(QANIsStaleRemoteViewOrderingException, RecognisesOnlyTheStaleRemoteViewFailure) {
    for (const Case& c : kCases) {
        const QANAlertRunException exception(c.name, c.reason, c.stack);
        EXPECT_EQ(QANIsStaleRemoteViewOrderingException(exception), c.stale) << c.what;
    }
}
