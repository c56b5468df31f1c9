// Replaces the page's alert with the host's message box, without waiting.
(function () {
  var ipc = window.__VARU_IPC__;
  if (!ipc) return;
  window.alert = function (message) {
    ipc.invoke('plugin:dialog|message', { message: String(message) }).catch(function () {});
  };
})();
