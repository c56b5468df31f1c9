// Takes the caret away and, two frames later, puts it back where it was:
// WebKit then starts its blink afresh, with the caret shown and the blink
// time now in force (taken and put back within one frame, WebKit would see
// no change). A key or press that comes in between puts it back at once, so
// that it finds its caret. Scroll positions are kept, since putting a caret
// back may scroll. Text an input method is still composing is left alone:
// taking the caret from it would end the composition.
(() => {
  const ipc = window.__VARU_IPC__;
  if (ipc && ipc.isComposing && ipc.isComposing()) return;
  const s = document.getSelection();
  if (!s || s.rangeCount === 0 || !s.isCollapsed) return;
  const el = document.activeElement;
  const x = window.scrollX, y = window.scrollY;
  let putBack;
  if (el && typeof el.setSelectionRange === 'function' && el.selectionStart !== null) {
    const a = el.selectionStart, b = el.selectionEnd, d = el.selectionDirection;
    const t = el.scrollTop, l = el.scrollLeft;
    putBack = () => {
      if (document.activeElement !== el) return;
      el.setSelectionRange(a, b, d);
      el.scrollTop = t;
      el.scrollLeft = l;
    };
  } else {
    const r = s.getRangeAt(0);
    putBack = () => s.addRange(r);
  }
  const events = ['keydown', 'mousedown', 'compositionstart', 'beforeinput', 'paste', 'drop'];
  let done = false;
  const restore = () => {
    if (done) return;
    done = true;
    for (const e of events) window.removeEventListener(e, restore, true);
    if (s.rangeCount === 0) putBack();
    if (window.scrollX !== x || window.scrollY !== y) window.scrollTo(x, y);
  };
  for (const e of events) window.addEventListener(e, restore, true);
  s.removeAllRanges();
  requestAnimationFrame(() => requestAnimationFrame(restore));
})();
