#pragma once
// The web domains the store trusts: only their pages are loaded by QANWKWebView::loadRequest,
// receive the login cookies, reach the page API and request qanlocal files.
//
//   if (QANWebViewDomainManager::isHostInWhiteList("m.velmora.com")) ...   // sub-domain: yes
//   if (QANWebViewDomainManager::isTrustedOrigin(QUrl("https://m.velmora.com"))) ...
//
// The white list is the remote configuration value "jsapi_domain_white_list" (a list of
// domains), [QANWebViewSettings::defaultDomain] when it names none, plus the host of the
// settings' loopback stand-in backend when one is set. A host matches a domain
// when it equals it or ends with "." + the domain, ignoring case; empty entries never match.
// Answers are cached per host; the cache is emptied whenever the list changes. Any thread.

#include <functional>
#include <string>
#include <vector>

#include <QUrl>

class QANWebViewDomainManager {
  public:
    using WhiteListProvider = std::function<std::vector<std::string>()>;

    static std::string defaultDomain();
    static std::vector<std::string> whiteListDomains();
    static bool isHostInWhiteList(const std::string& host);
    static void clearCache();

    // True for an https origin on a white-listed host, and for http only when the origin's
    // "host:port" is the loopback stand-in host of the settings.
    static bool isTrustedOrigin(const QUrl& origin);

    // Takes the list from `provider` instead of remote configuration (a program that reads it
    // elsewhere, or a test); an empty function restores remote configuration.
    static void setWhiteListProvider(WhiteListProvider provider);
};
