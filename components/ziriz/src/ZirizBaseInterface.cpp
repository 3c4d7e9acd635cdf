#include "ziriz/ZirizBaseInterface.h"

#include "ziriz/ZirizReport.h"

void ZirizBaseInterface::setAppVersion(const std::optional<std::string>& version) {
    if (!version || version->empty()) {
        return;
    }
    ZirizReport::sharedInstance().setAppVersion(*version);
}
