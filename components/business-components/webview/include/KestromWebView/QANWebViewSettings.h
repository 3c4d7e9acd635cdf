#pragma once
// Where the product's web pages come from and what vouches for their offline copies.
//
//   QANWebViewSettings settings = QANWebViewSettings::current();
//   settings.loopbackHost = "127.0.0.1:41234";     // the stand-in backend, reachable over http
//   QANWebViewSettings::install(settings);
//
// Until a program installs its own, the settings are the build's defaults (QAN_WEB_DEFAULT_DOMAIN,
// QAN_WEB_STORE_HOSTS) overlaid with the product settings file backend.json: its
// webDefaultDomain, webStoreHosts and webPackagePublicKey, and its host as the loopback
// stand-in when it is served over http. No package key is built in, so offline packages are
// refused until one is set. Any thread.

#include <string>
#include <vector>

namespace corvex::backend {
struct BackendSettings;
}

struct QANWebViewSettings {
    // The store's own web domain: the white list when remote configuration names none.
    std::string defaultDomain;
    // Scheme and host of the store web site in release and development ("https://www.x.com"),
    // whose "mine" page may be served from a service worker's cache.
    std::vector<std::string> storeWebHosts;
    // Base64 of the Ed25519 public key that signs offline packages; empty: none accepted.
    std::string packagePublicKey;
    // "host:port" of the loopback stand-in backend; the only origin trusted over plain http.
    // Empty: none.
    std::string loopbackHost;

    static QANWebViewSettings defaults();
    // `base` with what backend.json sets.
    static QANWebViewSettings fromBackend(const corvex::backend::BackendSettings& backend,
                                          QANWebViewSettings base);
    static QANWebViewSettings current();
    static void install(QANWebViewSettings settings);
};
