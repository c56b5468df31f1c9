// Key latency in a text area, timed by the page's own clock: from a key's
// event reaching the page to the frame that shows it (a frame callback, then
// a task queued behind that frame's painting), with the moments between:
// WebKit's editing done (the input event's capture), the page's handlers and
// drawing done (its bubbling, after the render's microtask) and the frame
// callback. The program's note window and the WebKitGTK floor run the same
// script, so their figures compare.
import { median, quantile } from './processStats.mjs';

export const TYPED = 'the quick brown fox jumps over the lazy dog and types on';

/** A script that starts timing keys in the text area `selector`, with the caret at its end. */
export const watchKeys = (selector) => `
  window.__keys = [];
  let key = null;
  const area = document.querySelector(${JSON.stringify(selector)});
  const since = () => performance.now() - key.start;
  window.addEventListener('input', () => { if (key) key.edited = since(); }, true);
  window.addEventListener('input', () => { if (key) key.handled = since(); });
  window.addEventListener('keydown', (e) => {
    if (e.key.length !== 1) return;
    const current = key = { start: performance.now(), edited: NaN, handled: NaN, frame: NaN, shown: NaN };
    requestAnimationFrame(() => {
      current.frame = performance.now() - current.start;
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        current.shown = performance.now() - current.start;
        window.__keys.push(current);
      };
      channel.port2.postMessage(0);
    });
  }, true);
  area.focus();
  area.setSelectionRange(area.value.length, area.value.length);`;

/** The script's timed keys, as JSON. */
export const KEYS_AS_JSON = 'JSON.stringify(window.__keys)';

/** Median, 95th percentile and the median of each moment of the keys, in ms. */
export function keyFigures(keys) {
  const shown = keys.map((k) => k.shown);
  const phase = (from, to) => median(keys.map((k) => k[to] - (from ? k[from] : 0)));
  return {
    count: keys.length,
    median: median(shown),
    p95: quantile(shown, 0.95),
    slowest: Math.max(...shown),
    editing: phase('', 'edited'),
    handlers: phase('edited', 'handled'),
    waiting: phase('handled', 'frame'),
    frame: phase('frame', 'shown'),
  };
}
