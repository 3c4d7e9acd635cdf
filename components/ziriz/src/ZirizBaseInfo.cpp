#include "ziriz/ZirizBaseInfo.h"

void ZirizBaseInfo::setAppVersion(const std::string& version) {
    std::lock_guard lock(mutex_);
    appVersion_ = version;
}

std::string ZirizBaseInfo::appVersion() const {
    std::lock_guard lock(mutex_);
    return appVersion_;
}
