#include "host/webview/start_script.h"

#include "host/base/json.h"

namespace varu {

std::string ipc_start_script(const std::string& invoke_key, const std::string& window_label) {
  // Replies arrive as JSON text {"ok":true,"value":...} or {"ok":false,"error":"..."},
  // so that values and error texts reach the page exactly as the host built them.
  return R"JS((function () {
  if (window.__VARU_IPC__) return;
  var key = )JS" + dump_json(Json(invoke_key)) + R"JS(;
  var label = )JS" + dump_json(Json(window_label)) + R"JS(;
  var channel = window.webkit.messageHandlers.)JS" + kMessageChannel + R"JS(;
  var callbacks = new Map();
  var nextCallback = 1;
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
)JS";
}

std::string alert_start_script() {
  return R"JS((function () {
  var ipc = window.__VARU_IPC__;
  if (!ipc) return;
  window.alert = function (message) {
    ipc.invoke('plugin:dialog|message', { message: String(message) }).catch(function () {});
  };
})();
)JS";
}

std::string compositing_script(bool composited, bool framed) {
  const bool frame = composited && framed;
  return std::string(R"JS((function () {
  var composited = )JS") + (composited ? "true" : "false") + R"JS(;
  var framed = )JS" + (frame ? "true" : "false") + R"JS(;
  var groundClass = )JS" + dump_json(Json(kCardGroundClass)) + R"JS(;
  function report() {
    if (!window.__VARU_FRAMED__) return;
    var root = document.getElementById('root');
    var card = root && root.firstElementChild;
    var bg = card ? card.style.backgroundColor : '';
    var m = /^rgba?\(([^)]*)\)$/.exec(bg || '');
    if (!m) return;
    var v = m[1].split(',').map(Number);
    var ground = { r: v[0], g: v[1], b: v[2], a: v.length > 3 ? v[3] : 1 };
    if (!ground.r && ground.r !== 0 || v.some(isNaN)) return;
    var text = JSON.stringify(ground);
    if (text === window.__VARU_CARD_GROUND__) return;
    window.__VARU_CARD_GROUND__ = text;
    var el = document.documentElement;
    el.style.setProperty()JS" + dump_json(Json(kCardGroundProperty)) + R"JS(, 'rgb(' + v[0] + ',' + v[1] + ',' + v[2] + ')');
    el.classList.add(groundClass);
    window.webkit.messageHandlers[)JS" + dump_json(Json(kCardChannel)) + R"JS(].postMessage(ground);
  }
  function watch() {
    if (window.__VARU_CARD_WATCH__) return report();
    var pending = false;
    window.__VARU_CARD_WATCH__ = new MutationObserver(function () {
      if (pending) return;
      pending = true;
      Promise.resolve().then(function () { pending = false; report(); });
    });
    window.__VARU_CARD_WATCH__.observe(document.documentElement, { subtree: true, childList: true, attributes: true, attributeFilter: ['style'] });
    report();
  }
  function apply() {
    var el = document.documentElement;
    el.classList.toggle()JS" + dump_json(Json(kNoCompositorClass)) + R"JS(, !composited);
    el.classList.toggle()JS" + dump_json(Json(kFramedCardClass)) + R"JS(, framed);
    window.__VARU_FRAMED__ = framed;
    if (framed) {
      // Told again after a change of screen: the ground is reported anew.
      window.__VARU_CARD_GROUND__ = '';
      watch();
    }
  }
  if (document.documentElement) apply();
  else document.addEventListener('readystatechange', apply, { once: true });
})();
)JS";
}

}  // namespace varu
