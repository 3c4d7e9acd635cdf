#include "CrellLog.h"
#include "QANMacCrell/QANMacCrell.h"
#include "crashreporter/CrellLaunchMonitorPlugin.h"

namespace {

// Hands a non-empty name on; an empty one is refused with `refusal` at WARN.
template <class Handoff>
void forwardNamed(const std::string& name, const char* refusal, Handoff handoff) {
    if (name.empty()) {
        CRELL_LAUNCH_LOG(QANMacLogLevelWarn, "%s", refusal);
        return;
    }
    handoff();
}

}  // namespace

void QANMacCrell::startSpan(const std::string& spanName,
                            const std::optional<std::string>& parentSpanName) {
    forwardNamed(spanName, "[CrellLaunchMonitor] spanName 为空，忽略 startSpan",
                 [&] { CrellLaunchMonitorPlugin::startSpan(spanName, parentSpanName); });
}

void QANMacCrell::endSpan(const std::string& spanName) {
    forwardNamed(spanName, "[CrellLaunchMonitor] spanName 为空，忽略 endSpan",
                 [&] { CrellLaunchMonitorPlugin::endSpan(spanName); });
}

void QANMacCrell::endSpanFromLaunch(const std::string& spanName) {
    forwardNamed(spanName, "[CrellLaunchMonitor] spanName 为空，忽略 endSpanFromLaunch",
                 [&] { CrellLaunchMonitorPlugin::endSpanFromLaunch(spanName); });
}

void QANMacCrell::endColdLaunch() { CrellLaunchMonitorPlugin::endColdLaunch(); }

void QANMacCrell::addTag(const std::string& tagName) {
    forwardNamed(tagName, "[CrellLaunchMonitor] tagName 为空，忽略 addTag",
                 [&] { CrellLaunchMonitorPlugin::addTag(tagName); });
}

void QANMacCrell::removeTag(const std::string& tagName) {
    forwardNamed(tagName, "[CrellLaunchMonitor] tagName 为空，忽略 removeTag",
                 [&] { CrellLaunchMonitorPlugin::removeTag(tagName); });
}
