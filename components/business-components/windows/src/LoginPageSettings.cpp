#include "KestromWindows/LoginPageSettings.h"

#include <map>

LoginPageSettings LoginPageSettings::defaults() {
    return {QAN_LOGIN_RELEASE_HOST, QAN_LOGIN_TEST_HOST};
}

QUrl LoginPageSettings::loginPageUrl(uint64_t jsonCmdEnvType) const {
    const std::string& host = jsonCmdEnvType == 1 ? testHost : releaseHost;
    return QUrl(QString::fromStdString(host + kLoginPath));
}

std::string LoginPageSettings::processNameForBundle(const std::string& bundleIdentifier) {
    static const std::map<std::string, std::string> names = {
        {"com.velmora.qanmac", "appstore"},
        {"com.velmora.qanmac.engine", "engine"},
        {"com.velmora.qanmac.servalo", "service"},
    };
    auto found = names.find(bundleIdentifier);
    return found == names.end() ? "com.velmora.qanmac.app" : found->second;
}
