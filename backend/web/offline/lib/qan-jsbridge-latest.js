// The page side of the product's JS bridge: QANBridge.call('module.Method', [params]) returns a
// promise of the answer's result text; QANBridge.listen('module.AddListener', [params], fn)
// calls fn with every event. Answers and events arrive through window.macQANJsbridgeCallback.
(function () {
  if (window.QANBridge) return;
  var next = 1, pending = {}, listeners = {};
  window.macQANJsbridgeCallback = function (id, code, result, message) {
    if (listeners[id]) { listeners[id](result, code, message); return; }
    var waiting = pending[id];
    if (!waiting) return;
    delete pending[id];
    if (code === '0') waiting.resolve(result); else waiting.reject({code: code, message: message});
  };
  function post(name, params, id) {
    window.webkit.messageHandlers.macQANJsbridge.postMessage(
      JSON.stringify({name: name, params: params || [], callbackId: id}));
  }
  window.QANBridge = {
    call: function (name, params) {
      var id = 'qan_' + (next++);
      return new Promise(function (resolve, reject) {
        pending[id] = {resolve: resolve, reject: reject};
        post(name, params, id);
      });
    },
    listen: function (name, params, callback) {
      var id = 'qan_listener_' + (next++);
      listeners[id] = callback;
      post(name, params, id);
      return id;
    }
  };
})();
