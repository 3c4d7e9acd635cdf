#include "Corvex/CorvexC.h"

#include <exception>
#include <optional>
#include <string>

#include "Corvex/Corvex.h"
#include "GHOS_Diagnose/GHOSUtf8Text.h"

namespace {

std::optional<std::string> utf8(const std::string& text) {
    if (!ghos::isValidUtf8(text)) return std::nullopt;
    return text;
}

std::optional<QANMacHttpSettings> httpSettingsFrom(const CorvexCppConfig& c) {
    if (c.httpReleaseHost.empty() && c.httpTestHost.empty() && c.httpPreviewHost.empty() &&
        c.httpNetworkAuthToken.empty()) {
        return std::nullopt;
    }
    QANMacHttpSettings settings;
    if (!c.httpScheme.empty()) settings.scheme = c.httpScheme;
    settings.releaseHost = c.httpReleaseHost;
    settings.testHost = c.httpTestHost;
    settings.previewHost = c.httpPreviewHost;
    settings.networkAuthToken = c.httpNetworkAuthToken;
    return settings;
}

std::optional<QANLongLinkSettings> longLinkSettingsFrom(const CorvexCppConfig& c) {
    if (c.longLinkReleaseHost.empty() && c.longLinkTestHost.empty()) return std::nullopt;
    QANLongLinkSettings settings;
    settings.secure = c.longLinkSecure;
    settings.releaseHost = c.longLinkReleaseHost;
    settings.testHost = c.longLinkTestHost;
    settings.releaseOrigin = c.longLinkReleaseOrigin;
    settings.devOrigin = c.longLinkDevOrigin;
    return settings;
}

CorvexConfig configFrom(const CorvexCppConfig& c) {
    CorvexConfig config;
    config.identifier = utf8(c.identifier);
    config.crellAppId = utf8(c.crellAppId);
    config.crellAppKey = utf8(c.crellAppKey);
    config.dataReportAppKey = utf8(c.dataReportAppKey);
    config.loderoAppId = utf8(c.loderoAppId);
    config.loderoAppKey = utf8(c.loderoAppKey);
    config.isReleaseApp = c.isReleaseApp;
    config.isReleaseEnvironment = c.isReleaseEnvironment;
    config.userId = utf8(c.userId);
    config.channel = utf8(c.channel);
    config.destDictName = utf8(c.destDictName);
    config.defaultLogLevel = c.defaultLogLevel;
    config.deponaResourceStoragePath = utf8(c.deponaResourceStoragePath);
    config.updateMode = c.updateMode;
    config.updateIntervalTime = c.updateIntervalTime;
    config.disableCrell = c.disableCrell;
    config.disableReLogAndUseStdOutput = c.disableReLogAndUseStdOutput;
    config.publicKey = utf8(c.publicKey);
    config.httpSettings = httpSettingsFrom(c);
    config.longLinkSettings = longLinkSettingsFrom(c);

    std::map<std::string, std::string> profiles;
    for (const auto& [key, value] : c.profiles) {
        if (ghos::isValidUtf8(key) && ghos::isValidUtf8(value)) profiles.emplace(key, value);
    }
    if (!profiles.empty()) config.profiles = std::move(profiles);
    return config;
}

}  // namespace

extern "C" void Corvex_SetupWithCppConfig(const CorvexCppConfig* configCpp,
                                          CorvexSetupCompletionFunc completion) {
    if (!configCpp) {
        if (completion) completion(false, "configCpp is null");
        return;
    }
    try {
        Corvex::sharedInstance().setupWithConfig(configFrom(*configCpp),
                                                 [completion](bool success, const QANError& error) {
                                                     if (!completion) return;
                                                     if (success) {
                                                         completion(true, "");
                                                     } else {
                                                         completion(false, error.message.c_str());
                                                     }
                                                 });
    } catch (const std::exception& e) {
        // Nothing may unwind into a C caller.
        if (completion) completion(false, e.what());
    } catch (...) {
        if (completion) completion(false, "set-up failed");
    }
}

extern "C" void Corvex_SwitchUser(const char* userId) {
    Corvex::sharedInstance().switchUser(userId ? std::string(userId) : std::string());
}

extern "C" void Corvex_SwitchEnvironment(int32_t isTestEnvironment) {
    Corvex::sharedInstance().switchEnvironment(isTestEnvironment != 0);
}
