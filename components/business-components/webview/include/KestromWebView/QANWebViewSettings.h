#pragma once
// Where the product's web pages come from and what vouches for their offline copies.
//
//   QANWebViewSettings settings = QANWebViewSettings::current();
//   settings.loopbackHost = "127.0.0.1:41234";     // the stand-in backend, reachable over http
//   QANWebViewSettings::install(settings);
//
// The defaults are the build's (QAN_WEB_DEFAULT_DOMAIN, QAN_WEB_STORE_HOSTS); no package key
// is built in, so offline packages are refused until one is installed. Programs install the
// settings they read at start-up before the first web view exists. Any thread.

#include <string>
#include <vector>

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
    static QANWebViewSettings current();
    static void install(QANWebViewSettings settings);
};
