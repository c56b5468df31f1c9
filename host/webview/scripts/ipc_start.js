// Defines window.__VARU_IPC__ before the page's own code runs: invoke
// (carrying the invoke key, kept in a closure), callbacks for events, the
// window's label, and the drag regions.
(function () {
  if (window.__VARU_IPC__) return;
  var key = $INVOKE_KEY$;
  var label = $WINDOW_LABEL$;
  var channel = window.webkit.messageHandlers[$MESSAGE_CHANNEL$];
  var callbacks = new Map();
  var nextCallback = 1;
  // Replies arrive as JSON text {"ok":true,"value":...} or {"ok":false,"error":"..."},
  // so that values and error texts reach the page exactly as the host built them.
  function invoke(cmd, args) {
    var message = { cmd: String(cmd), key: key };
    if (args instanceof ArrayBuffer) message.bytes = Array.from(new Uint8Array(args));
    else if (ArrayBuffer.isView(args)) message.bytes = Array.from(new Uint8Array(args.buffer, args.byteOffset, args.byteLength));
    else message.args = args === undefined ? {} : args;
    return channel.postMessage(message).then(function (reply) {
      var answer = JSON.parse(reply);
      if (answer.ok) return answer.value;
      throw answer.error;
    });
  }
  function registerCallback(fn) {
    var id = nextCallback++;
    callbacks.set(id, fn);
    return id;
  }
  function unregisterCallback(id) { callbacks.delete(id); }
  function deliver(id, data) {
    var fn = callbacks.get(id);
    if (fn) fn(data);
  }
  // Whether an input method is composing text in the page; the host then
  // leaves its caret alone.
  var composing = false;
  document.addEventListener('compositionstart', function () { composing = true; }, true);
  document.addEventListener('compositionend', function () { composing = false; }, true);
  function isComposing() { return composing; }
  Object.defineProperty(window, '__VARU_IPC__', {
    value: Object.freeze({ label: label, invoke: invoke, registerCallback: registerCallback,
                           unregisterCallback: unregisterCallback, deliver: deliver, isComposing: isComposing }),
    writable: false, configurable: false
  });
  // A left press on an element marked data-drag-region moves the window; a
  // double press maximises or restores it.
  document.addEventListener('mousedown', function (e) {
    if (e.button !== 0 || !(e.target instanceof Element)) return;
    var region = e.target.getAttribute('data-drag-region');
    if (region === null || region === 'false') return;
    e.preventDefault();
    var op = e.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging';
    invoke('plugin:window|' + op, { label: label }).catch(function () {});
  }, true);
})();
