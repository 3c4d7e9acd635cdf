// Page reports of local pages: kept in the page until the bridge takes them.
(function () {
  if (window.QANReport) return;
  var queued = [];
  window.QANReport = {
    report: function (event, params) { queued.push({event: event, params: params || {}}); },
    queued: function () { return queued.slice(); }
  };
})();
