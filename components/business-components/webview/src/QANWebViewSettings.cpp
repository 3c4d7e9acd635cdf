#include "KestromWebView/QANWebViewSettings.h"

#include <mutex>
#include <sstream>

namespace {

std::mutex& settingsMutex() {
    static std::mutex mutex;
    return mutex;
}

QANWebViewSettings& installed() {
    static QANWebViewSettings settings = QANWebViewSettings::defaults();
    return settings;
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream stream(text);
    for (std::string item; std::getline(stream, item, ',');)
        if (!item.empty()) items.push_back(item);
    return items;
}

}  // namespace

QANWebViewSettings QANWebViewSettings::defaults() {
    QANWebViewSettings settings;
    settings.defaultDomain = QAN_WEB_DEFAULT_DOMAIN;
    settings.storeWebHosts = splitList(QAN_WEB_STORE_HOSTS);
    return settings;
}

QANWebViewSettings QANWebViewSettings::current() {
    std::lock_guard lock(settingsMutex());
    return installed();
}

void QANWebViewSettings::install(QANWebViewSettings settings) {
    std::lock_guard lock(settingsMutex());
    installed() = std::move(settings);
}
