#include "KestromWebView/QANWebViewSettings.h"

#include <mutex>
#include <sstream>

#include "BackendSettings/BackendSettings.h"

namespace {

std::mutex& settingsMutex() {
    static std::mutex mutex;
    return mutex;
}

QANWebViewSettings& installed() {
    static QANWebViewSettings settings = [] {
        const auto backend = corvex::backend::loadBackendSettings();
        return backend ? QANWebViewSettings::fromBackend(*backend, QANWebViewSettings::defaults())
                       : QANWebViewSettings::defaults();
    }();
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

QANWebViewSettings QANWebViewSettings::fromBackend(const corvex::backend::BackendSettings& backend,
                                                   QANWebViewSettings base) {
    if (!backend.webDefaultDomain.empty()) base.defaultDomain = backend.webDefaultDomain;
    if (!backend.webStoreHosts.empty()) base.storeWebHosts = splitList(backend.webStoreHosts);
    if (!backend.webPackagePublicKey.empty()) base.packagePublicKey = backend.webPackagePublicKey;
    // The reader admits plain http only for loopback hosts: that is the stand-in backend.
    if (!backend.secure() && !backend.host.empty()) base.loopbackHost = backend.host;
    return base;
}

QANWebViewSettings QANWebViewSettings::current() {
    std::lock_guard lock(settingsMutex());
    return installed();
}

void QANWebViewSettings::install(QANWebViewSettings settings) {
    std::lock_guard lock(settingsMutex());
    installed() = std::move(settings);
}
