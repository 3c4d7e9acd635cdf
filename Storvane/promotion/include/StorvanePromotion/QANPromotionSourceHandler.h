#pragma once
// Applies the promotion source of this installation once, at the first foreground launch:
// asks the backend what the disk image's hash stands for, sets the store's channel and install
// source, and opens the landing view of the wanted app through the store's own pseudo-protocol
// ("pavlow"). Without network, or when the backend fails, the values parsed from the file name
// are applied instead. The record is deleted afterwards, so this happens at most once.
//
//   QANPromotionSourceHandler::handleIfNeeded();   // main thread, after launching finished
//
// Only "pavlow" URLs are opened: the landing URL the store builds, and a backend URL of that
// scheme as it is; a backend URL of another scheme is logged and never opened. The landing
// URL's values are percent-encoded so that they cannot add query parameters.

#include <functional>
#include <optional>
#include <string>

#include "StorvanePromotion/QANPromotionSourceInfo.h"
#include "StorvanePromotion/QANPromotionSourceRequester.h"

class QANStoreDefaults;

class QANPromotionSourceHandler {
  public:
    static constexpr double kOpenInstalledAppDelaySeconds = 2;

    // What the handler stands on; every empty member takes the running program's.
    struct Environment {
        QANStoreDefaults* defaults = nullptr;
        std::function<bool()> isBackgroundMode;
        std::function<bool()> isNetworkReachable;
        std::function<void(const std::string& hash, const std::optional<std::string>& channel,
                           const std::optional<std::string>& pkgName,
                           QANPromotionSourceRequester::Completion completion)>
            fetchInstallSource;
        // Whether the package is installed in its engine.
        std::function<bool(const std::string& pkgName)> isInstalledInEngine;
        std::function<void(const std::string& pkgName)> openApp;
        // Hands a "pavlow" URL to the store.
        std::function<void(const std::string& url)> openPseudoProtocolURL;
    };
    static void setEnvironment(Environment environment);
    static void resetEnvironment();

    static void handleIfNeeded();
    static void handleRemoteSuccessWithLocalInfo(const QANPromotionSourceInfo& local,
                                                 const QANPromotionSourceRemoteResult& remote);
    static void handleOfflineFallbackWithLocalInfo(const QANPromotionSourceInfo& local);
    static void markProcessed(const QANPromotionSourceInfo& info);
    // Each answers whether a valid URL was opened.
    static bool jumpAutoAdaptiveWithPkgName(const std::optional<std::string>& pkgName,
                                            const std::optional<std::string>& channel);
    static bool jumpWithPseudoProtocolURL(const std::optional<std::string>& url);
    // "pavlow://app/callAppAutoAdaptiveEnv?pkgname=<pkg>&promotion_channel=<channel>"
    static std::string autoAdaptiveURL(const std::string& pkgName, const std::string& channel);
    // Compact JSON {"channel_id", "pkg_name"} of a parsed record; none without either.
    static std::optional<std::string> buildFallbackSourceStrFromInfo(
        const QANPromotionSourceInfo& info);

    // Test hooks of the design; both off, and the override changes nothing.
    static bool isDebugInfoAlertEnabled() { return false; }
    static bool isDebugDmgOverrideEnabled() { return false; }
    static QANPromotionSourceInfo applyTestOverrideOnInfo(const QANPromotionSourceInfo& info) {
        return info;
    }
};
