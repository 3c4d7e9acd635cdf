#pragma once
// The bundle's backend clients pointed at what backend.json names, wherever the program left
// them unset.
//
//   auto backend = corvex::backend::loadBackendSettings();
//   config.httpSettings = corvex::backend::fillHttpSettings(config.httpSettings, backend);
//   config.longLinkSettings = corvex::backend::fillLongLinkSettings(config.longLinkSettings,
//                                                                   backend);
//   corvex::backend::installRemoteConfigEndpoint(
//       backend, []() -> QANMacHttp& { return QANMacHttp::sharedInstance(); });
//
// One backend.json names one backend: its host serves every JSON-command environment and its
// long-link host both long-link environments.

#include <functional>
#include <optional>

#include "BackendSettings/BackendSettings.h"
#include "QANLongLink/QANLongLinkEnvironment.h"
#include "QANMacHttp/QANMacHttpEnvironment.h"

class QANMacHttp;

namespace corvex::backend {

// `given` with the file's scheme and host when it names no host, and the file's token when it
// has none. None when both leave everything unset.
std::optional<QANMacHttpSettings> fillHttpSettings(const std::optional<QANMacHttpSettings>& given,
                                                   const std::optional<BackendSettings>& backend);

// `given` when it names a host; else the file's long-link host (wss:// for https, ws:// for
// loopback http); else none.
std::optional<QANLongLinkSettings> fillLongLinkSettings(
    const std::optional<QANLongLinkSettings>& given, const std::optional<BackendSettings>& backend);

// Sends the remote-configuration services' requests (FRNetworkImpl, e.g. the pull at
// /ferrant/v1/config/pull) as plain JSON POSTs to the file's configHost through the client
// `http` answers at each request. Only paths on that host are sent. Without a configHost the
// services stay without an endpoint and the reason is logged once.
bool installRemoteConfigEndpoint(const std::optional<BackendSettings>& backend,
                                 std::function<QANMacHttp&()> http);

// For a program that uses the long link without the one-call set-up (the service): reads
// backend.json and fills the shared JSON-command client (whose token signs the link's
// requests) and the shared long link. False when the file gives the link no host.
bool useBackendForSharedLongLink();

}  // namespace corvex::backend
