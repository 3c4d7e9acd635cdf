#include "BridgeScripts.h"

#include <QFile>

namespace kestrom::webview {

namespace {

// The event carries a JSON array text [channel, body-or-null]; primitives cross worlds as they
// are. Functions are captured at document creation, before any page script runs.
constexpr const char* kPageShim = R"JS(
(function () {
  if (window.webkit && window.webkit.__qanBridge) return;
  var stringify = JSON.stringify, CustomEventCtor = CustomEvent;
  var dispatch = EventTarget.prototype.dispatchEvent, doc = document;
  function channel(name) {
    return { postMessage: function (body) {
      var text = typeof body === 'string' ? body : null;
      dispatch.call(doc, new CustomEventCtor('qan-script-message', { detail: stringify([name, text]) }));
    } };
  }
  var handlers = { macQANJsbridge: channel('macQANJsbridge'), macQANLog: channel('macQANLog') };
  window.webkit = window.webkit || {};
  Object.defineProperty(window.webkit, '__qanBridge', { value: true });
  window.webkit.messageHandlers = handlers;
  ['log', 'error', 'warn', 'info'].forEach(function (level) {
    var original = console[level];
    console[level] = function () {
      try {
        var parts = [];
        for (var i = 0; i < arguments.length; i++) parts.push(String(arguments[i]));
        handlers.macQANLog.postMessage(stringify({ name: 'console.' + level, params: [parts.join(' ')] }));
      } catch (e) {}
      return original.apply(console, arguments);
    };
  });
})();
)JS";

constexpr const char* kForwarder = R"JS(
(function () {
  var queue = [], handler = null;
  function forward(message) {
    handler.postMessage(message[0], message[1] === null ? '' : message[1], message[1] !== null,
                        location.origin, location.href);
  }
  document.addEventListener('qan-script-message', function (event) {
    var message;
    try { message = JSON.parse(event.detail); } catch (e) { return; }
    if (!Array.isArray(message) || typeof message[0] !== 'string') return;
    if (typeof message[1] !== 'string') message[1] = null;
    if (handler) forward(message); else queue.push(message);
  }, true);
  new QWebChannel(qt.webChannelTransport, function (channel) {
    handler = channel.objects.qanScriptMessages;
    queue.splice(0).forEach(forward);
  });
})();
)JS";

QWebEngineScript script(const QString& name, const QString& source, quint32 world) {
    QWebEngineScript made;
    made.setName(name);
    made.setSourceCode(source);
    made.setInjectionPoint(QWebEngineScript::DocumentCreation);
    made.setRunsOnSubFrames(false);
    made.setWorldId(world);
    return made;
}

QString webChannelLibrary() {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace

QWebEngineScript pageShimScript() {
    return script(QStringLiteral("qan-page-shim"), QString::fromUtf8(kPageShim),
                  QWebEngineScript::MainWorld);
}

QWebEngineScript bridgeWorldScript() {
    static const QString source = webChannelLibrary() + QString::fromUtf8(kForwarder);
    return script(QStringLiteral("qan-bridge-world"), source, kBridgeWorldId);
}

}  // namespace kestrom::webview
