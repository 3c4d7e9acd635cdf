#pragma once
// The scripts that give pages their message channels.
//
// The page keeps calling window.webkit.messageHandlers.macQANJsbridge / macQANLog
// .postMessage(text). The main-world shim turns each call into a DOM event on its own
// document; a script in an isolated world of the main frame, where page scripts cannot reach,
// forwards it over the QWebChannel with the document's origin and URL. Neither script runs in
// sub-frames, and a cross-origin frame cannot dispatch events on its parent's document, so no
// sub-frame reaches the channel.

#include <QWebEngineScript>

namespace kestrom::webview {

// The isolated world of the channel.
inline constexpr quint32 kBridgeWorldId = QWebEngineScript::ApplicationWorld;

QWebEngineScript pageShimScript();     // main world: messageHandlers and the console hook
QWebEngineScript bridgeWorldScript();  // isolated world: qwebchannel.js and the forwarder

}  // namespace kestrom::webview
